/*
 * Checks a store wrapper that is given a factory and runs it only when a call first needs the real
 * store. Each test passes a lambda that counts its runs, makes calls through the wrapper, then
 * compares the count and the answers. The cases are a first call from another thread, several
 * first calls at once, and a factory that returns null. The last one also puts the wrapper under
 * an AccountStore to see what the user is told.
 */
#include "account_store.h"
#include "loaded_item_store.h"
#include "memory_item_store.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

const QString Service = QStringLiteral("a.service");

// Gives the same answers from any number of threads at once, which the recording in-memory
// store does not promise.
class FixedItemStore final : public SecureItemStore {
public:
    Copy copyMatching(const QString &) override { return {Success, "stored"}; }
    Copy peek(const QString &, const QByteArray &) override { return {Success, "stored"}; }
    int update(const QString &, const QByteArray &) override { return Success; }
    int add(const QString &, const QByteArray &) override { return Success; }
    int openDefaultCollection() override { return Success; }
};

} // namespace

// The platform's store, made by whichever thread first needs it, exactly once.
class TestLoadedItemStore : public QObject {
    Q_OBJECT

private slots:
    void madeByTheFirstCallerOnly();
    void concurrentFirstCallsMakeOneStore();
    void noStoreAnswersUnavailable();
};

void TestLoadedItemStore::madeByTheFirstCallerOnly()
{
    auto state = std::make_shared<MemoryItemStore::State>();
    state->items.insert(Service, "stored");
    int made = 0;
    std::thread::id madeOn;
    // The lambda holds references to the locals above, so they are declared before the wrapper and
    // outlive it.
    LoadedItemStore items([&] {
        ++made;
        madeOn = std::this_thread::get_id();
        return std::make_unique<MemoryItemStore>(state);
    });
    QCOMPARE(made, 0);

    SecureItemStore::Copy first;
    std::thread reader([&] { first = items.copyMatching(Service); });
    // Taken before join(), after which get_id() returns the id of no thread.
    const std::thread::id readerId = reader.get_id();
    // Joined before any check: a failed QCOMPARE returns from the test, and destroying a joinable
    // thread ends the program.
    reader.join();
    QCOMPARE(made, 1);
    QVERIFY(madeOn == readerId);
    QCOMPARE(first.status, SecureItemStore::Success);
    QCOMPARE(first.data, QByteArray("stored"));

    QCOMPARE(items.update(Service, "changed"), SecureItemStore::Success);
    QCOMPARE(items.add(QStringLiteral("other"), "new"), SecureItemStore::Success);
    QCOMPARE(items.openDefaultCollection(), SecureItemStore::Success);
    QCOMPARE(items.copyMatching(Service).data, QByteArray("changed"));
    QCOMPARE(made, 1);
    QCOMPARE(state->calls, (QStringList{"copy " + Service, "update " + Service, "add other", "open",
                                        "copy " + Service}));
}

void TestLoadedItemStore::concurrentFirstCallsMakeOneStore()
{
    // Atomic because two factory runs, the very failure looked for, could overlap and lose a count
    // in a plain int.
    std::atomic<int> made = 0;
    LoadedItemStore items([&] {
        ++made;
        // Long enough for the other callers to arrive while the store is being made.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return std::make_unique<FixedItemStore>();
    });

    constexpr int Callers = 4;
    std::vector<std::thread> callers;
    std::atomic<int> found = 0;
    for (int i = 0; i < Callers; ++i)
        callers.emplace_back([&] {
            if (items.copyMatching(Service).data == "stored")
                ++found;
        });
    for (std::thread &caller : callers)
        caller.join();
    QCOMPARE(made.load(), 1);
    // Callers that arrive during the 50 ms must wait for the store; one turned away with an empty
    // answer would leave this at 3 of 4.
    QCOMPARE(found.load(), Callers);
}

// A keyring library that cannot be loaded: the user is told the accounts could not be read,
// and nothing is written.
void TestLoadedItemStore::noStoreAnswersUnavailable()
{
    int made = 0;
    auto items = std::make_unique<LoadedItemStore>([&]() -> std::unique_ptr<SecureItemStore> {
        ++made;
        return nullptr;
    });
    QCOMPARE(items->copyMatching(Service).status, SecureItemStore::Unavailable);
    QCOMPARE(items->update(Service, "x"), SecureItemStore::Unavailable);
    QCOMPARE(items->add(Service, "x"), SecureItemStore::Unavailable);
    QCOMPARE(items->openDefaultCollection(), SecureItemStore::Unavailable);
    // Four calls but one run: a null result is remembered, not tried again on the next call.
    QCOMPARE(made, 1);

    AccountStore store(std::move(items));
    store.finishWrites();
    QVERIFY(store.accounts().isEmpty());
    QCOMPARE(store.failure(),
             QStringLiteral("Saved accounts could not be read. They have not been changed."));
}

QTEST_GUILESS_MAIN(TestLoadedItemStore)
#include "tst_loadeditemstore.moc"
