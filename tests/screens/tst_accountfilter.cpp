/*
 * Checks which accounts a filter lets through while the query, the stored accounts and their names
 * change. Each test builds a fixture of three stored accounts, sets a query and compares the
 * labels read through the filter's rows with an expected list, so order is checked along with
 * membership. The last test also counts the filter's row and layout signals, to show that an equal
 * query rebuilds nothing.
 */
#include "account_filter.h"
#include "account_store.h"
#include "memory_item_store.h"
#include "stored_accounts.h"

#include <QSignalSpy>
#include <QTest>

using Totp::Account;

namespace {

const Account Alice{"ID-A", "ACME", "alice", "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"};
const Account Bob{"ID-B", "Varnok", "bob", "JBSWY3DPEHPK3PXP"};
const Account Carol{"ID-C", "ACME", "carol", "MFRGGZDFMZTWQ2LK"};

// The store is declared before the filter, so the filter is destroyed first and its source model
// is still there until then.
struct Fixture {
    AccountStore store{std::make_unique<MemoryItemStore>(itemsHolding({Alice, Bob, Carol}))};
    AccountFilter filter;

    Fixture()
    {
        store.finishWrites(); // the read at start
        filter.setSourceModel(&store);
    }

    QStringList shown() const
    {
        QStringList labels;
        for (int row = 0; row < filter.rowCount(); ++row)
            labels.append(filter.index(row, 0).data(AccountStore::LabelRole).toString());
        return labels;
    }
};

} // namespace

// The accounts the find field lets through follow the list as it changes under them.
class TestAccountFilter : public QObject {
    Q_OBJECT

private slots:
    void keepsTheStoredOrder();
    void followsChangesToTheList();
    void aRenameIsFoundUnderItsNewName();
    void aSpaceMoreFindsTheSameWithoutWork();
};

void TestAccountFilter::keepsTheStoredOrder()
{
    Fixture f;
    QCOMPARE(f.shown(), (QStringList{"alice", "bob", "carol"}));
    f.filter.setQuery(QStringLiteral("acme"));
    QCOMPARE(f.shown(), (QStringList{"alice", "carol"}));
    // Bob passes by his name and by Varnok, Carol by her name; neither ACME nor alice has an o.
    f.filter.setQuery(QStringLiteral("o"));
    QCOMPARE(f.shown(), (QStringList{"bob", "carol"}));
    f.filter.setQuery({});
    QCOMPARE(f.shown(), (QStringList{"alice", "bob", "carol"}));
}

void TestAccountFilter::followsChangesToTheList()
{
    Fixture f;
    f.filter.setQuery(QStringLiteral("acme"));
    f.store.add({"ID-D", "ACME", "dave", "ONSWG4TFORZQ"});
    f.store.add({"ID-E", "Globex", "erin", "MZXW6YTBOI"});
    QCOMPARE(f.shown(), (QStringList{"alice", "carol", "dave"}));
    f.store.remove(Alice.id);
    QCOMPARE(f.shown(), (QStringList{"carol", "dave"}));
}

// Folded texts are kept by account: a stale one would find the old name and miss the new.
void TestAccountFilter::aRenameIsFoundUnderItsNewName()
{
    Fixture f;
    f.filter.setQuery(QStringLiteral("alice"));
    QCOMPARE(f.shown(), QStringList{"alice"});
    f.store.rename(Alice.id, QStringLiteral("Zoë at work"));
    QVERIFY(f.shown().isEmpty());
    f.filter.setQuery(QStringLiteral("zoe"));
    QCOMPARE(f.shown(), QStringList{"Zoë at work"});
    f.store.add({"ID-X", "Örbit", "bob", Bob.secret}); // the same secret: bob's issuer changes
    f.filter.setQuery(QStringLiteral("orbit"));
    QCOMPARE(f.shown(), QStringList{"bob"});
}

void TestAccountFilter::aSpaceMoreFindsTheSameWithoutWork()
{
    Fixture f;
    f.filter.setQuery(QStringLiteral("acme"));
    // The spies are attached after the first query, so its own row removals are not counted.
    // Counts cannot be negative, so a sum of zero means that none of the three signals came.
    QSignalSpy removed(&f.filter, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&f.filter, &QAbstractItemModel::rowsInserted);
    QSignalSpy layout(&f.filter, &QAbstractItemModel::layoutChanged);
    f.filter.setQuery(QStringLiteral("acme "));
    f.filter.setQuery(QStringLiteral(" ACME "));
    // The text is kept as typed, though its one word folds to the same acme as before.
    QCOMPARE(f.filter.query(), QStringLiteral(" ACME "));
    QCOMPARE(removed.size() + inserted.size() + layout.size(), 0);
    QCOMPARE(f.shown(), (QStringList{"alice", "carol"}));
}

QTEST_GUILESS_MAIN(TestAccountFilter)
#include "tst_accountfilter.moc"
