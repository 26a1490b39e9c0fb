#include "account_store.h"
#include "memory_item_store.h"
#include "prefetching_item_store.h"

#include <QTest>

namespace {

const QString Other = QStringLiteral("another.service");

} // namespace

// The start-up read runs ahead on its own thread; the store must not see any difference.
class tst_PrefetchingItemStore : public QObject {
    Q_OBJECT

private slots:
    void firstReadTakesThePrefetch();
    void storeLoadsThroughIt();
    void goneUnread();
};

void tst_PrefetchingItemStore::firstReadTakesThePrefetch()
{
    auto state = std::make_shared<MemoryItemStore::State>();
    state->items.insert(AccountStore::Service, "first");
    PrefetchingItemStore items(std::make_unique<MemoryItemStore>(state), AccountStore::Service);

    const auto first = items.copyMatching(AccountStore::Service);
    QCOMPARE(first.status, SecureItemStore::Success);
    QCOMPARE(first.data, QByteArray("first"));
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

void tst_PrefetchingItemStore::storeLoadsThroughIt()
{
    auto state = std::make_shared<MemoryItemStore::State>();
    const Totp::Account alice{"ID-A", "ACME", "alice", "JBSWY3DPEHPK3PXP"};
    state->items.insert(AccountStore::Service, Totp::encodeAccounts({alice}));
    AccountStore store(std::make_unique<PrefetchingItemStore>(
        std::make_unique<MemoryItemStore>(state), AccountStore::Service));
    QCOMPARE(store.accounts(), QList{alice});
    QVERIFY(store.failure().isEmpty());
    QCOMPARE(state->calls.count("copy " + AccountStore::Service), 1);
}

// Destroyed before anyone reads: it waits for its read rather than leave it running.
void tst_PrefetchingItemStore::goneUnread()
{
    auto state = std::make_shared<MemoryItemStore::State>();
    {
        PrefetchingItemStore items(std::make_unique<MemoryItemStore>(state), AccountStore::Service);
    }
    QCOMPARE(state->calls, QStringList{"copy " + AccountStore::Service});
}

QTEST_GUILESS_MAIN(tst_PrefetchingItemStore)
#include "tst_prefetchingitemstore.moc"
