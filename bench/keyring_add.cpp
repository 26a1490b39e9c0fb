// Cost of adding an account on the real Secret Service, the write included: what a user waits
// for between a scan and the new card being safe. Run through bench/keyring-benchmarks, which
// starts a private keyring.
#include "account_store.h"
#include "secret_service_item_store.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

QString secretFor(int n)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QString secret;
    for (int i = 0; i < 16; ++i, n /= 32)
        secret += QLatin1Char(alphabet[n % 32]);
    return secret;
}

void BM_AddToKeyring(benchmark::State &state)
{
    AccountStore store(std::make_unique<SecretServiceItemStore>());
    store.finishWrites(); // the read at start
    int n = int(store.accounts().size()) + 1;
    for (auto _ : state) {
        store.add(Totp::Account{Totp::randomId(), QStringLiteral("Bench"),
                                QStringLiteral("account %1").arg(n), secretFor(n)});
        store.finishWrites(); // until the account is safe in the keyring
        ++n;
    }
    state.counters["accounts"] = double(store.accounts().size());
}

BENCHMARK(BM_AddToKeyring)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

} // namespace

int main(int argc, char **argv)
{
    // As in the app: the store's results come back through the application's event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
