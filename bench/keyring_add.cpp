// Cost of adding an account on the real Secret Service, the write included: what a user waits
// for between a scan and the new card being safe; beside it, its floor (the same list written
// bare, with no look at the item first), and what one look at the item costs the store's
// worker when another program may have changed it. Run through bench/keyring-benchmarks,
// which starts a private keyring.
#include "account_store.h"
#include "secret_service_item_store.h"
#include "stored_list_calls.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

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

// The floor: the whole list written over the item, as the add above ends, without its look.
void BM_WriteOnly(benchmark::State &state)
{
    SecretServiceItemStore items;
    SecureItemStore::Copy stored = items.copyMatching(AccountStore::Service);
    for (auto _ : state) {
        if (StoredListCalls::write(items, AccountStore::Service, stored.data) !=
            SecureItemStore::Success)
            state.SkipWithError("the write failed");
    }
}

// A look after an announcement: the item read whole, never prompting.
void BM_Look(benchmark::State &state)
{
    SecretServiceItemStore items;
    for (auto _ : state) {
        if (items.peek(AccountStore::Service, {}).status != SecureItemStore::Success)
            state.SkipWithError("the look failed");
    }
}

// A look when the window is activated and nothing changed: the secret is left unread.
void BM_LookUnchanged(benchmark::State &state)
{
    SecretServiceItemStore items;
    std::this_thread::sleep_for(std::chrono::milliseconds(2100)); // Modified counts seconds
    const QByteArray version = items.peek(AccountStore::Service, {}).version;
    for (auto _ : state) {
        if (items.peek(AccountStore::Service, version).status != SecureItemStore::Unchanged)
            state.SkipWithError("the item's version did not hold");
    }
}

BENCHMARK(BM_AddToKeyring)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);
BENCHMARK(BM_WriteOnly)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);
BENCHMARK(BM_Look)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);
BENCHMARK(BM_LookUnchanged)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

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
