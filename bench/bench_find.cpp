// The find field's cost per keystroke with 1,000 accounts: the filter over the account store,
// folded texts kept, against a floor of reading every account's id, issuer and name from the
// store once, which any filter must do.
#include "account_filter.h"
#include "account_store.h"
#include "memory_item_store.h"
#include "ratio_reporter.h"
#include "stored_accounts.h"

#include <QCoreApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Accounts = 1000;

QList<Totp::Account> manyAccounts()
{
    const QStringList issuers{"ACME",     "Globex", "Örbit",   "Café Nord", "Initech",
                              "Umbrella", "Hooli",  "Soylent", "Stark",     "Wayne Ltd"};
    QList<Totp::Account> accounts;
    for (int i = 0; i < Accounts; ++i) {
        // Secrets only need to differ: the store merges accounts that share one.
        const QString secret = QStringLiteral("JBSWY3DPEHPK3PXP") +
                               QString::number(i, 8).replace(u'0', u'A').replace(u'1', u'B');
        accounts.append({QStringLiteral("ID-%1").arg(i), issuers[i % issuers.size()],
                         QStringLiteral("user%1@mail%2.example").arg(i).arg(i % 7), secret});
    }
    return accounts;
}

struct Screen {
    AccountStore store{std::make_unique<MemoryItemStore>(itemsHolding(manyAccounts()))};
    AccountFilter filter;

    Screen()
    {
        store.finishWrites(); // the read at start
        filter.setSourceModel(&store);
    }
};

// Typing "mail 12" and erasing it again, one key at a time: what the field sends.
const QStringList Keystrokes{"m",      "ma",    "mai",  "mail", "mail ", "mail 1", "mail 12",
                             "mail 1", "mail ", "mail", "mai",  "ma",    "m"};

void BM_Keystroke(benchmark::State &state)
{
    Screen screen;
    screen.filter.setQuery(Keystrokes.last());
    for (auto _ : state) {
        for (const QString &query : Keystrokes)
            screen.filter.setQuery(query);
        benchmark::DoNotOptimize(screen.filter.rowCount());
    }
    state.counters["per"] = double(Keystrokes.size());
    state.counters["shown at 'mail 12'"] = [&] {
        screen.filter.setQuery(QStringLiteral("mail 12"));
        return double(screen.filter.rowCount());
    }();
}

// The first key after the field opens folds every account's texts.
void BM_FirstKeystroke(benchmark::State &state)
{
    Screen screen;
    for (auto _ : state) {
        state.PauseTiming();
        screen.filter.setQuery({});
        state.ResumeTiming();
        screen.filter.setQuery(QStringLiteral("m"));
        benchmark::DoNotOptimize(screen.filter.rowCount());
    }
}

void BM_ReadEveryAccount(benchmark::State &state)
{
    Screen screen;
    const AccountStore &store = screen.store;
    for (auto _ : state) {
        qsizetype characters = 0;
        for (int row = 0; row < store.rowCount(); ++row) {
            const QModelIndex index = store.index(row);
            characters += index.data(AccountStore::IdRole).toString().size() +
                          index.data(AccountStore::IssuerRole).toString().size() +
                          index.data(AccountStore::LabelRole).toString().size();
        }
        benchmark::DoNotOptimize(characters);
    }
}

BENCHMARK(BM_Keystroke);
BENCHMARK(BM_FirstKeystroke);
BENCHMARK(BM_ReadEveryAccount);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runWithRatios(argc, argv, "BM_ReadEveryAccount", "keystroke");
}
