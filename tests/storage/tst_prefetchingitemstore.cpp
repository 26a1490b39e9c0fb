/*
 * Checks a store wrapper that starts reading one service's item when it is constructed and hands
 * that result to the first copyMatching for it. The evidence is the call log of the in-memory
 * store underneath, where each read that really went out leaves a "copy" entry. The wrapper is
 * tried alone, under an AccountStore, and destroyed without being read.
 */
#include "account_store.h"
#include "memory_item_store.h"
#include "prefetching_item_store.h"
#include "stored_accounts.h"

#include <QTest>

namespace {

const QString Other = QStringLiteral("another.service");

} // namespace

// The start-up read runs ahead on its own thread; the store must not see any difference.
class TestPrefetchingItemStore : public QObject {
    Q_OBJECT

private slots:
    void firstReadTakesThePrefetch();
    void storeLoadsThroughIt();
    void goneUnread();
};

void TestPrefetchingItemStore::firstReadTakesThePrefetch()
{
    auto state = std::make_shared<MemoryItemStore::State>();
    state->items.insert(AccountStore::Service, "first");
    PrefetchingItemStore items(std::make_unique<MemoryItemStore>(state), AccountStore::Service);

    const auto first = items.copyMatching(AccountStore::Service);
    QCOMPARE(first.status, SecureItemStore::Success);
    QCOMPARE(first.data, QByteArray("first"));
    // Looked at only after copyMatching has returned, since until then the prefetching thread may
    // still be adding to this list.
    QCOMPARE(state->calls, QStringList{"copy " + AccountStore::Service});

    // Later reads are fresh: a write in between must be seen.
    QCOMPARE(items.update(AccountStore::Service, "second"), SecureItemStore::Success);
    QCOMPARE(items.copyMatching(AccountStore::Service).data, QByteArray("second"));
    QCOMPARE(items.copyMatching(Other).status, SecureItemStore::ItemNotFound);
    QCOMPARE(items.add(Other, "x"), SecureItemStore::Success);
    QCOMPARE(state->calls,
             (QStringList{"copy " + AccountStore::Service, "update " + AccountStore::Service,
                          "copy " + AccountStore::Service, "copy " + Other, "add " + Other}));
}

void TestPrefetchingItemStore::storeLoadsThroughIt()
{
    const Totp::Account alice{"ID-A", "ACME", "alice", "JBSWY3DPEHPK3PXP"};
    const auto state = itemsHolding({alice});
    AccountStore store(std::make_unique<PrefetchingItemStore>(
        std::make_unique<MemoryItemStore>(state), AccountStore::Service));
    store.finishWrites();
    QCOMPARE(store.accounts(), QList{alice});
    QVERIFY(store.failure().isEmpty());
    // A count of 2 would mean the AccountStore's start-up read went out again instead of taking
    // the prefetched result.
    QCOMPARE(state->calls.count("copy " + AccountStore::Service), 1);
}

// Destroyed before anyone reads: it waits for its read rather than leave it running.
void TestPrefetchingItemStore::goneUnread()
{
    auto state = std::make_shared<MemoryItemStore::State>();
    {
        PrefetchingItemStore items(std::make_unique<MemoryItemStore>(state), AccountStore::Service);
    }
    // The log is in the shared state, so it outlives the wrapper, whose destructor has already
    // waited for the entry to be written.
    QCOMPARE(state->calls, QStringList{"copy " + AccountStore::Service});
}

QTEST_GUILESS_MAIN(TestPrefetchingItemStore)
#include "tst_prefetchingitemstore.moc"
