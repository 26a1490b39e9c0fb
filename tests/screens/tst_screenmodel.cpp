/*
 * Drives the screen's model as the screen would and checks its state, the stored accounts, the
 * clipboard and the order of its change signals. The fixture joins an in-memory store, an account
 * store and the model, and hands the model a clock value and a scheduler that just records tasks,
 * so a test moves time and runs delayed work itself. Writes to the store can finish later than the
 * call that causes them, so tests about failed saves call finishWrites before they look at the
 * message. The tests share the application's clipboard, and those that check it set or copy
 * something first.
 */
#include "manual_item_store_jobs.h"
#include "memory_item_store.h"
#include "qr_frames.h"
#include "scanner_controller.h"
#include "screen_model.h"
#include "stored_accounts.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Totp::Account;

namespace {

// The fixed code 287082 in copyUsesTheScreensInstant belongs to this secret, so another value here
// would fail that test.
const QString RfcSecret = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
const Account A{"ID-A", "ACME", "alice", RfcSecret};
const Account B{"ID-B", "Varnok", "bob", "JBSWY3DPEHPK3PXP"};
const QString Refusal = QStringLiteral("That is not a VarnokOrbiT QR code or setup key.");

// A model on an in-memory store, with a clock and delayed tasks that the test runs itself.
struct Fixture {
    // Held by the fixture and by the item store together, so a test can script a failed write
    // after the store has been built.
    std::shared_ptr<MemoryItemStore::State> items;
    // The model works on a bare pointer to this store. The store is declared first so that the
    // model is destroyed before it.
    std::unique_ptr<AccountStore> store;
    std::unique_ptr<ScreenModel> model;
    // This lies 20.5 s into a 30 s period that ends at 1,700,000,010, so 9.5 s are left; the
    // delays expected in codeLeavesTheClipboard_data are worked out from that end.
    double clock = 1'700'000'000.5;
    // Pairs of a delay in milliseconds and a task, in the order they were asked for. Nothing runs
    // or removes them by itself; a test calls the ones it wants.
    QList<std::pair<int, std::function<void()>>> scheduled;

    // The two callbacks hold this fixture's address, so a fixture has to stay where it was built.
    // Building the model after finishWrites means that it finds the accounts already read.
    explicit Fixture(const QList<Account> &accounts = {A, B})
        : items(itemsHolding(accounts))
    {
        store = std::make_unique<AccountStore>(std::make_unique<MemoryItemStore>(items));
        store->finishWrites(); // the read at start
        model = std::make_unique<ScreenModel>(
            store.get(), [this] { return clock; },
            [this](int ms, std::function<void()> task) {
                scheduled.append({ms, std::move(task)});
            });
    }

    // The delayed tasks of one kind, told apart by their delay: "Copied" goes after 1.4 s, a
    // code leaves the clipboard when its period ends.
    QList<std::function<void()>> scheduledAfter(int ms) const
    {
        QList<std::function<void()>> tasks;
        for (const auto &[delay, task] : scheduled) {
            if (delay == ms)
                tasks.append(task);
        }
        return tasks;
    }
    QList<int> delays() const
    {
        QList<int> all;
        for (const auto &entry : scheduled)
            all.append(entry.first);
        return all;
    }
};

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

QStringList shownIds(ScreenModel &model)
{
    QStringList ids;
    const QAbstractItemModel *shown = model.shownAccounts();
    for (int row = 0; row < shown->rowCount(); ++row)
        ids.append(shown->index(row, 0).data(AccountStore::IdRole).toString());
    return ids;
}

// The names of the model's state changes, in the order they happen.
class ChangeLog {
public:
    explicit ChangeLog(ScreenModel *model)
    {
        record(model, &ScreenModel::accountNameChanged, "accountName");
        record(model, &ScreenModel::setupKeyChanged, "setupKey");
        record(model, &ScreenModel::errorChanged, "error");
        record(model, &ScreenModel::scanningChanged, "scanning");
        record(model, &ScreenModel::typingChanged, "typing");
        record(model, &ScreenModel::copiedChanged, "copied");
        record(model, &ScreenModel::editingChanged, "editing");
        record(model, &ScreenModel::editNameChanged, "editName");
        record(model, &ScreenModel::pendingDeleteChanged, "pendingDelete");
    }
    QStringList names;

private:
    template <typename Signal> void record(ScreenModel *model, Signal signal, const char *name)
    {
        QObject::connect(model, signal, &context_, [this, name] { names.append(name); });
    }
    // The receiver of all the connections. Declared after names, it is destroyed first and cuts
    // them, so a signal sent while the model goes cannot append to a list that is already gone.
    QObject context_;
};

} // namespace

class TestScreenModel : public QObject {
    Q_OBJECT

private slots:
    void initialState();
    void tickSetsNow();
    void copyUsesTheScreensInstant();
    void copiedResetsAreNeverCancelled();
    void copyOfAnUnusableSecret();
    void codeLeavesTheClipboard_data();
    void codeLeavesTheClipboard();
    void aGoingScreenTakesOnlyItsOwnCode_data();
    void aGoingScreenTakesOnlyItsOwnCode();
    void typeToFind_data();
    void typeToFind();
    void findingNarrowsTheList();
    void returnCopiesTheFirstShown();
    void backspaceClosesOnlyAnEmptyField();
    void anAddClosesTheField_data();
    void anAddClosesTheField();
    void anEmptiedListClosesTheField();
    void editingStartsFromTheStoredLabel();
    void saveName_data();
    void saveName();
    void removalOnlyThroughConfirmation();
    void dismissalsClearOnlyTheirField();
    void addFromEntry_data();
    void addFromEntry();
    void refusalStaysUntilAddOrClose();
    void storeMessagesLandInError();
    void failureBeforeTheScreenListensIsShown();
    void waitingLineOnlyForASlowRead_data();
    void waitingLineOnlyForASlowRead();
    void scanFound_data();
    void scanFound();
    void intake_data();
    void intake();
    void intakeOnlyOnTheMainScreen();
    void acceptedScanClearsAnOlderMessage();
    void scanOfAStoredSecretUpdatesIt();
    void scanKeepsTheStoresMessage();
    void cameraFailureClosesWithTheMessage();
    void scannerOpensOnlyOnceReady();
    void leavingTheScanner();
    void lateScannerCallsChangeNothing();
    void scannerActionsOutliveNoModel();
};

void TestScreenModel::initialState()
{
    Fixture f;
    const ScreenModel &m = *f.model;
    QCOMPARE(m.now(), f.clock);
    QVERIFY(m.accountName().isEmpty() && m.setupKey().isEmpty() && m.error().isEmpty());
    QVERIFY(!m.scanning() && !m.typing() && !m.copied());
    QVERIFY(!m.editing().isPresent() && !m.pendingDelete().isPresent());
    QVERIFY(m.editName().isEmpty());
    QVERIFY(m.timer().isActive());
    QCOMPARE(m.timer().interval(), 1000);
    // Qt lets a coarse timer be off by about 5 percent, which is 50 ms on this interval; a precise
    // one keeps the ticks close to the second.
    QCOMPARE(m.timer().timerType(), Qt::PreciseTimer);
}

void TestScreenModel::tickSetsNow()
{
    Fixture f;
    QSignalSpy changed(f.model.get(), &ScreenModel::nowChanged);
    f.model->tick(1234.25);
    QCOMPARE(f.model->now(), 1234.25);
    QCOMPARE(changed.size(), 1);
}

void TestScreenModel::copyUsesTheScreensInstant()
{
    Fixture f;
    f.model->tick(59.5); // on screen: the period that ends at 60
    f.clock = 60.2;      // the clock has moved on, the next tick has not come yet
    // At 59.5 the code is that of the period from 30 to 60, and the clock's 60.2 would already
    // give the next one. What is copied has to be the code the user sees.
    f.model->copyCode(A.id);
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(copied->text(), QStringLiteral("287082")); // RFC 6238, t = 59
    // Clipboard managers that know this hint keep a text marked secret out of their history.
    QCOMPARE(copied->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    QVERIFY(f.model->copied());
}

// A second copy leaves the reset of the first in force: with copies at 0 s and 1 s, the flag goes
// at 1.4 s, and the reset at 2.4 s has nothing left to clear.
void TestScreenModel::copiedResetsAreNeverCancelled()
{
    Fixture f;
    f.model->copyCode(A);
    f.model->copyCode(B); // a second later
    const auto resets = f.scheduledAfter(1400);
    QCOMPARE(resets.size(), 2);
    resets[0](); // 1.4 s after the first copy, 0.4 s after the second
    QVERIFY(!f.model->copied());
    resets[1]();
    QVERIFY(!f.model->copied());
}

void TestScreenModel::copyOfAnUnusableSecret()
{
    // The characters 0, 1, 8 and 9 are not in the Base32 alphabet, so no key can be made from this
    // secret and dashes are copied in place of a code.
    Fixture f({Account{"X", "I", "L", "0189"}});
    f.model->copyCode(QStringLiteral("X"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("------"));
    QVERIFY(f.model->copied());
    // An unknown id is told by what is not scheduled: a copy adds tasks to the list, so an
    // unchanged size means that none took place.
    const qsizetype scheduled = f.scheduled.size();
    f.model->copyCode(QStringLiteral("no such id"));
    QCOMPARE(f.scheduled.size(), scheduled);
}

enum class Since { Nothing, OtherText, SecondCopy };

void TestScreenModel::codeLeavesTheClipboard_data()
{
    QTest::addColumn<double>("shown"); // the screen's instant at the copy
    QTest::addColumn<double>("clock"); // the clock's
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("since");
    QTest::addColumn<bool>("forgotten");
    const auto none = int(Since::Nothing);
    QTest::newRow("at the end of its period")
        << 1'700'000'000.5 << 1'700'000'000.5 << 9500 << none << true;
    // Just 100 ms are left until the period ends at 1,700,000,010, less than the 1400 ms for which
    // Copied shows, so the longer delay is taken.
    QTest::newRow("copied at the period's last moment: once Copied has gone")
        << 1'700'000'009.9 << 1'700'000'009.9 << 1400 << none << true;
    // The code shown ran out at 1,700,000,010 and the clock is 0.2 s past that, so the time left
    // is negative and the 1400 ms apply again.
    QTest::newRow("screen a tick behind, period over: once Copied has gone")
        << 1'700'000'009.5 << 1'700'000'010.2 << 1400 << none << true;
    // The end comes from the shown instant and the time left from the clock: 10 - 1.75 = 8.25 s.
    // Counting from the shown 1.0 would give 9000 ms and leave the code there too long.
    QTest::newRow("screen a tick behind, within the period")
        << 1'700'000'001.0 << 1'700'000'001.75 << 8250 << none << true;
    QTest::newRow("someone copied since: theirs stays")
        << 1'700'000'000.5 << 1'700'000'000.5 << 9500 << int(Since::OtherText) << false;
    QTest::newRow("a later copy of ours stays")
        << 1'700'000'000.5 << 1'700'000'000.5 << 9500 << int(Since::SecondCopy) << false;
}

void TestScreenModel::codeLeavesTheClipboard()
{
    QFETCH(double, shown);
    QFETCH(double, clock);
    QFETCH(int, delay);
    QFETCH(int, since);
    QFETCH(bool, forgotten);
    Fixture f;
    f.model->tick(shown);
    f.clock = clock;
    f.model->copyCode(A.id);
    QCOMPARE(clipboardText(), Totp::code(A.secret, shown));
    // The removal is scheduled before the reset of Copied; the call to scheduled.first() further
    // down relies on this order to run the removal of the first copy.
    QCOMPARE(f.delays(), (QList<int>{delay, 1400}));

    QString left;
    if (Since(since) == Since::OtherText) {
        left = QStringLiteral("copied by someone else");
        QGuiApplication::clipboard()->setText(left);
    } else if (Since(since) == Since::SecondCopy) {
        f.model->copyCode(B.id);
        left = Totp::code(B.secret, shown);
    }
    f.scheduled.first().second();
    if (forgotten) {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        // An emptied clipboard may show as no data at all or as data without formats, and both
        // count.
        QVERIFY(data == nullptr || data->formats().isEmpty());
    } else {
        QCOMPARE(clipboardText(), left);
    }
}

void TestScreenModel::aGoingScreenTakesOnlyItsOwnCode_data()
{
    QTest::addColumn<bool>("otherSince");
    QTest::newRow("its own code goes") << false;
    QTest::newRow("what was copied since stays") << true;
}

// The screen goes when the app quits, before the clipboard does: a code still on it goes
// first, so that the desktop's clipboard keeper is not handed it.
void TestScreenModel::aGoingScreenTakesOnlyItsOwnCode()
{
    QFETCH(bool, otherSince);
    {
        Fixture f;
        f.model->copyCode(A.id);
        QVERIFY(!clipboardText().isEmpty());
        if (otherSince)
            QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
    }
    QCOMPARE(clipboardText(), otherSince ? QStringLiteral("mine") : QString());
}

enum class Over { MainScreen, Sheet, NoAccounts };

// An entry of taken is the answer to the key at the same place in keys. A key that is not taken
// must leave the find text as it was.
void TestScreenModel::typeToFind_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("over");
    QTest::addColumn<QList<bool>>("taken");
    QTest::addColumn<QString>("findText");
    const int main = int(Over::MainScreen);
    const int none = Qt::NoModifier;
    QTest::newRow("letters") << QStringList{"a", "l"} << none << main << QList<bool>{true, true}
                             << "al";
    QTest::newRow("shifted letter, digit, accent")
        << QStringList{"Ö", "4", "é"} << int(Qt::ShiftModifier) << main
        << QList<bool>{true, true, true} << "Ö4é";
    // The first space is refused while the field is empty and the later one is taken, so the four
    // keys leave three characters, without a leading space.
    QTest::newRow("a space between words, not first")
        << QStringList{" ", "a", " ", "b"} << none << main << QList<bool>{false, true, true, true}
        << "a b";
    // The last three are tab, escape and backspace: they do carry a character, but a control
    // character, which must not open the field.
    QTest::newRow("keys without text") << QStringList{"", "\t", "\x1b", "\b"} << none << main
                                       << QList<bool>{false, false, false, false} << "";
    QTest::newRow("with Ctrl") << QStringList{"f"} << int(Qt::ControlModifier) << main
                               << QList<bool>{false} << "";
    QTest::newRow("with Alt") << QStringList{"f"} << int(Qt::AltModifier) << main
                              << QList<bool>{false} << "";
    QTest::newRow("under a sheet")
        << QStringList{"a"} << none << int(Over::Sheet) << QList<bool>{false} << "";
    QTest::newRow("no accounts to find")
        << QStringList{"a"} << none << int(Over::NoAccounts) << QList<bool>{false} << "";
    // One key press gives two UTF-16 units here, so a check of the first unit alone would see half
    // a character.
    QTest::newRow("outside the basic plane")
        << QStringList{"\U0001F600"} << none << main << QList<bool>{true} << "\U0001F600";
}

void TestScreenModel::typeToFind()
{
    QFETCH(QStringList, keys);
    QFETCH(int, modifiers);
    QFETCH(int, over);
    QFETCH(QList<bool>, taken);
    QFETCH(QString, findText);
    Fixture f(Over(over) == Over::NoAccounts ? QList<Account>{} : QList<Account>{A, B});
    if (Over(over) == Over::Sheet)
        f.model->openSetupKeyEntry();
    QList<bool> answers;
    for (const QString &key : keys)
        answers.append(f.model->typeToFind(key, modifiers));
    QCOMPARE(answers, taken);
    QCOMPARE(f.model->findText(), findText);
    QCOMPARE(f.model->finding(), taken.contains(true));
    QVERIFY(f.model->accountName().isEmpty());
}

void TestScreenModel::findingNarrowsTheList()
{
    const Account cafe{"ID-C", "Café Örbit", "carol", "MFRGGZDFMZTWQ2LK"};
    Fixture f({A, B, cafe});
    QCOMPARE(shownIds(*f.model), (QStringList{A.id, B.id, cafe.id}));
    QVERIFY(f.model->findSummary().isEmpty());
    QSignalSpy summaries(f.model.get(), &ScreenModel::findSummaryChanged);

    QVERIFY(f.model->typeToFind(QStringLiteral("o"), Qt::NoModifier)); // bob, Örbit
    QCOMPARE(shownIds(*f.model), (QStringList{B.id, cafe.id}));
    QCOMPARE(f.model->shownCount(), 2);
    QCOMPARE(f.model->findSummary(), QStringLiteral("2 accounts match"));
    f.model->setFindText(QStringLiteral("ORBIT cafe"));
    QCOMPARE(shownIds(*f.model), QStringList{cafe.id});
    QCOMPARE(f.model->findSummary(), QStringLiteral("1 account matches"));
    f.model->setFindText(QStringLiteral("cafe zzz"));
    QVERIFY(shownIds(*f.model).isEmpty());
    QCOMPARE(f.model->findSummary(), QStringLiteral("No accounts match"));
    // The summary took three different texts after the spy was attached. More signals are allowed;
    // fewer would mean a text that the screen was not told of.
    QVERIFY(summaries.size() >= 3);

    // What is typed narrows only the screen: the list itself stays whole.
    QCOMPARE(f.store->count(), 3);
    f.model->closeFind();
    QVERIFY(!f.model->finding());
    QVERIFY(f.model->findText().isEmpty());
    QCOMPARE(shownIds(*f.model), (QStringList{A.id, B.id, cafe.id}));
    QVERIFY(f.model->findSummary().isEmpty());
}

// Return copies the first row of the narrowed list, not of the store: with b typed that is Bob,
// though Alice is stored first.
void TestScreenModel::returnCopiesTheFirstShown()
{
    Fixture f;
    f.model->typeToFind(QStringLiteral("b"), Qt::NoModifier); // bob only
    f.model->copyFirstShown();
    QCOMPARE(clipboardText(), Totp::code(B.secret, f.model->now()));
    QVERIFY(f.model->copied());

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    f.model->setFindText(QStringLiteral("nobody"));
    f.model->copyFirstShown();
    QCOMPARE(clipboardText(), QStringLiteral("before"));
}

// The answer tells whether the field was closed: false when it was not open, false with a letter
// left in it, and true once it is open and empty.
void TestScreenModel::backspaceClosesOnlyAnEmptyField()
{
    Fixture f;
    QVERIFY(!f.model->closeFindIfEmpty());
    f.model->openFind();
    QVERIFY(f.model->finding());
    f.model->setFindText(QStringLiteral("a"));
    QVERIFY(!f.model->closeFindIfEmpty());
    QVERIFY(f.model->finding());
    f.model->setFindText({});
    QVERIFY(f.model->closeFindIfEmpty());
    QVERIFY(!f.model->finding());
}

// A row holds a way to add an account and the list row that accountAdded has to name. A new
// account goes after the two stored ones, to row 2.
void TestScreenModel::anAddClosesTheField_data()
{
    const QString link = QStringLiteral("otpauth://totp/New:dave?secret=ONSWG4TFORZQ&issuer=New");
    QTest::addColumn<std::function<void(ScreenModel &, AccountStore &)>>("add");
    QTest::addColumn<int>("row");
    QTest::newRow("scanned") << std::function([=](ScreenModel &m, AccountStore &) {
        m.openScanner();
        // A failing QVERIFY returns from this lambda and not from the test, which then goes on
        // with its own checks.
        QVERIFY(m.scanFound(link));
    }) << 2;
    QTest::newRow("typed key") << std::function([](ScreenModel &m, AccountStore &) {
        m.openSetupKeyEntry();
        m.setAccountName(QStringLiteral("dave"));
        m.setSetupKey(QStringLiteral("ONSW G4TF ORZQ"));
        m.addFromEntry();
    }) << 2;
    QTest::newRow("opened link, straight to the store")
        << std::function([=](ScreenModel &, AccountStore &store) { store.add(*Totp::parse(link)); })
        << 2;
    // The secret is already stored under Bob, so his row 1 is named and not a new row 2;
    // accountAdded still has to come, as after a real add.
    QTest::newRow("a stored secret again") << std::function([](ScreenModel &, AccountStore &store) {
        store.add({"NEW-ID", "Varnok", "bob again", B.secret});
    }) << 1;
}

void TestScreenModel::anAddClosesTheField()
{
    QFETCH(std::function<void(ScreenModel &, AccountStore &)>, add);
    QFETCH(int, row);
    Fixture f;
    // With alice as the query an added account would be hidden by the filter, so the field has to
    // close for the new row to be shown.
    f.model->typeToFind(QStringLiteral("alice"), Qt::NoModifier);
    QCOMPARE(f.model->shownCount(), 1);
    QSignalSpy shown(f.model.get(), &ScreenModel::accountAdded);
    add(*f.model, *f.store);
    QVERIFY(!f.model->finding());
    QCOMPARE(f.model->shownCount(), f.store->count());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().first().toInt(), row);
}

// Removing the last account closes the field, and openFind has no effect while the list is empty.
void TestScreenModel::anEmptiedListClosesTheField()
{
    Fixture f({A});
    f.model->openFind();
    f.model->askToRemove(A.id);
    f.model->confirmRemove();
    QVERIFY(!f.model->finding());
    f.model->openFind();
    QVERIFY(!f.model->finding());
}

void TestScreenModel::editingStartsFromTheStoredLabel()
{
    Fixture f;
    ChangeLog log(f.model.get());
    f.model->startEditing(A.id);
    // The name is set before the editor opens, so the editor does not appear with the text of an
    // earlier edit.
    QCOMPARE(log.names, (QStringList{"editName", "editing"}));
    QCOMPARE(f.model->editing().label(), A.label);
    f.model->setEditName(QStringLiteral("typed, then abandoned"));
    f.model->closeEditor();
    QVERIFY(!f.model->editing().isPresent());
    // Closing keeps the abandoned text; it is the next startEditing that replaces it with the
    // stored label.
    QCOMPARE(f.model->editName(), QStringLiteral("typed, then abandoned"));
    f.model->startEditing(A.id);
    QCOMPARE(f.model->editName(), A.label);
    f.model->startEditing(B.id);
    QCOMPARE(f.model->editName(), B.label);
    QCOMPARE(f.model->editing().id(), B.id);
}

void TestScreenModel::saveName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("new name") << "Alice at work"
                              << "Alice at work";
    QTest::newRow("trimmed") << "  Alice \n"
                             << "Alice";
    // A name of spaces and a tab is empty once trimmed, and an empty name is not stored.
    QTest::newRow("blank keeps the old name") << " \t "
                                              << "alice";
    QTest::newRow("unchanged") << "alice"
                               << "alice";
}

void TestScreenModel::saveName()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Fixture f;
    f.model->startEditing(A.id);
    f.model->setEditName(typed);
    f.model->saveName();
    QVERIFY(!f.model->editing().isPresent());
    QCOMPARE(f.store->accounts()[0].label, stored);
}

void TestScreenModel::removalOnlyThroughConfirmation()
{
    Fixture f;
    f.model->askToRemove(A.id);
    QCOMPARE(f.model->pendingDelete().id(), A.id);
    QVERIFY(f.model->removalShown());
    // Cancelling here and dismissing below both leave the two accounts in place; it takes
    // confirmRemove to remove one.
    f.model->cancelRemove();
    f.model->askToRemove(A.id);
    f.model->setRemovalShown(false); // a tap outside the dialog
    QVERIFY(!f.model->pendingDelete().isPresent());
    QCOMPARE(f.store->accounts().size(), 2);

    f.model->startEditing(B.id);
    ChangeLog log(f.model.get());
    f.model->removeFromEditor();
    // The editor closes before the question is asked, so the two are not open together.
    QCOMPARE(log.names, (QStringList{"editing", "pendingDelete"}));
    QVERIFY(!f.model->editing().isPresent());
    QCOMPARE(f.store->accounts().size(), 2);
    f.model->confirmRemove();
    QVERIFY(!f.model->pendingDelete().isPresent());
    QCOMPARE(f.store->accounts(), QList<Account>{A});
    f.model->confirmRemove(); // nothing pending: nothing happens
    QCOMPARE(f.store->accounts(), QList<Account>{A});
}

void TestScreenModel::dismissalsClearOnlyTheirField()
{
    Fixture f;
    f.model->openSetupKeyEntry();
    f.model->setAccountName(QStringLiteral("name"));
    f.model->setSetupKey(QStringLiteral("0"));
    f.model->addFromEntry();   // refused: the message stays in `error`
    // Swiping the sheet away leaves the refusal standing, while closeSetupKeyEntry clears it;
    // refusalStaysUntilAddOrClose checks that other way out.
    f.model->setTyping(false); // swiped away
    QCOMPARE(f.model->error(), Refusal);
    QCOMPARE(f.model->setupKey(), QStringLiteral("0"));
    QCOMPARE(f.model->accountName(), QStringLiteral("name"));

    f.model->startEditing(A.id);
    f.model->setEditName(QStringLiteral("half typed"));
    f.model->setEditorShown(false);
    QVERIFY(!f.model->editing().isPresent());
    QCOMPARE(f.model->editName(), QStringLiteral("half typed"));

    // The flag follows pendingDelete, and true names no account to remove, so writing it cannot
    // open the dialog.
    f.model->setRemovalShown(true); // writing true changes nothing
    QVERIFY(!f.model->pendingDelete().isPresent());
    f.model->openScanner();
    f.model->setScanning(false);
    QVERIFY(!f.model->scanning());
    QCOMPARE(f.model->error(), Refusal);
}

void TestScreenModel::addFromEntry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label"); // empty: refused
    QTest::addColumn<QString>("issuer");
    QTest::newRow("both empty") << ""
                                << ""
                                << ""
                                << "";
    // This has seven characters once the hyphen is dropped, one fewer than the JBSWY3DP that
    // refusalStaysUntilAddOrClose sees accepted.
    QTest::newRow("short key") << "n"
                               << "JBSW-Y3D"
                               << ""
                               << "";
    QTest::newRow("not Base32") << "n"
                                << "JBSWY3D1"
                                << ""
                                << "";
    // Spaces, hyphens and small letters are taken in a typed key. A key says nothing of its
    // issuer, so Varnok is filled in.
    QTest::newRow("grouped key, name trimmed") << "  Work \n"
                                               << "jbsw y3dp-ehpk 3pxp"
                                               << "Work"
                                               << "Varnok";
    // A name that is blank after trimming becomes Account, while a blank key is refused.
    QTest::newRow("blank name") << "  "
                                << "JBSWY3DPEHPK3PXP"
                                << "Account"
                                << "Varnok";
    // The link carries its own label and issuer, so the typed name is dropped; the spaces and line
    // breaks around the link do not get it refused.
    QTest::newRow("pasted link wins over the name")
        << "ignored"
        << "\n otpauth://totp/ACME:carol?secret=MZXW6YTBOI&issuer=ACME \n"
        << "carol"
        << "ACME";
}

void TestScreenModel::addFromEntry()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QString, label);
    QFETCH(QString, issuer);
    Fixture f(QList<Account>{});
    f.model->openSetupKeyEntry();
    f.model->setAccountName(name);
    f.model->setSetupKey(key);
    ChangeLog log(f.model.get());
    f.model->addFromEntry();
    if (label.isEmpty()) {
        QCOMPARE(f.model->error(), Refusal);
        QVERIFY(f.model->typing());
        QCOMPARE(f.model->setupKey(), key);
        QVERIFY(f.store->accounts().isEmpty());
        return;
    }
    QCOMPARE(f.store->accounts().size(), 1);
    QCOMPARE(f.store->accounts()[0].label, label);
    QCOMPARE(f.store->accounts()[0].issuer, issuer);
    // Both fields are emptied before the sheet closes, so an added secret does not wait there for
    // the next visit. No error signal comes, as the message was empty already.
    QCOMPARE(log.names, (QStringList{"accountName", "setupKey", "typing"}));
    QVERIFY(!f.model->typing());
}

void TestScreenModel::refusalStaysUntilAddOrClose()
{
    Fixture f(QList<Account>{});
    f.model->openSetupKeyEntry();
    f.model->addFromEntry();
    QCOMPARE(f.model->error(), Refusal);
    f.model->setSetupKey(QStringLiteral("JBSWY3DP")); // editing does not clear it
    QCOMPARE(f.model->error(), Refusal);
    ChangeLog log(f.model.get());
    f.model->closeSetupKeyEntry();
    // Closing the sheet clears the message last, and unlike a successful add it leaves the key in
    // its field.
    QCOMPARE(log.names, (QStringList{"typing", "error"}));
    QCOMPARE(f.model->setupKey(), QStringLiteral("JBSWY3DP"));

    f.model->openSetupKeyEntry();
    f.model->addFromEntry(); // the text left in the field is a usable key
    QVERIFY(f.model->error().isEmpty());
    QCOMPARE(f.store->accounts().size(), 1);
}

void TestScreenModel::storeMessagesLandInError()
{
    auto items = std::make_shared<MemoryItemStore::State>();
    items->items.insert(AccountStore::Service, "not JSON");
    AccountStore store(std::make_unique<MemoryItemStore>(items));
    store.finishWrites();
    ScreenModel model(
        &store, [] { return 0.0; }, [](int, std::function<void()>) {});
    // The store had failed before the model was built, so the model has to take over a failure
    // already standing and not wait for a signal.
    QCOMPARE(model.error(),
             QStringLiteral("Saved accounts could not be read. They have not been changed."));

    items->addScript = {SecureItemStore::Failed}; // the backup cannot be written
    model.setSetupKey(QStringLiteral("JBSWY3DPEHPK3PXP"));
    model.addFromEntry();
    store.finishWrites();
    // The add itself succeeded on screen, then the store said the change was not kept.
    const QString notSaved = QStringLiteral("This change could not be saved on this device.");
    QCOMPARE(model.error(), notSaved);

    // Closing the sheet clears the line, but not a storage failure still in force.
    model.openSetupKeyEntry();
    model.closeSetupKeyEntry();
    QCOMPARE(model.error(), notSaved);

    // The next write succeeds: the message has served and goes.
    model.setSetupKey(QStringLiteral("MZXW6YTBOI"));
    model.addFromEntry();
    store.finishWrites();
    QCOMPARE(model.error(), QString());
    // The first account was kept in memory when its save failed, so the next save writes both.
    QCOMPARE(Totp::decodeAccounts(items->items.value(AccountStore::Service))->size(), 2);
}

// The list's place says that the accounts are being opened only once the read has taken a
// moment: a read that answers sooner shows nothing of it, so nothing flickers.
void TestScreenModel::waitingLineOnlyForASlowRead_data()
{
    QTest::addColumn<bool>("answeredFirst");
    QTest::newRow("answered within the moment") << true;
    QTest::newRow("still waiting after it") << false;
}

void TestScreenModel::waitingLineOnlyForASlowRead()
{
    QFETCH(bool, answeredFirst);
    auto jobs =
        std::make_unique<ManualItemStoreJobs>(std::make_unique<MemoryItemStore>(itemsHolding({A})));
    // The store takes over ownership on the next line; this bare pointer lets the test answer the
    // read when it likes and is good while the store lives.
    ManualItemStoreJobs *read = jobs.get();
    AccountStore store(std::move(jobs));
    QList<std::pair<int, std::function<void()>>> scheduled;
    ScreenModel model(
        &store, [] { return 0.0; },
        [&](int ms, std::function<void()> task) {
            scheduled.append({ms, std::move(task)});
        });
    QSignalSpy shown(&model, &ScreenModel::waitingShownChanged);
    QVERIFY(!model.waitingShown());
    QCOMPARE(scheduled.size(), 1);
    // The model asks for one delayed check when it is built while the read is open. That check,
    // not the constructor, turns the line on.
    QCOMPARE(scheduled.front().first, ScreenModel::WaitingGraceMilliseconds);

    if (answeredFirst)
        read->finish();
    // The check runs in both rows: when the read has been answered before it, it has to notice
    // that and leave the line off.
    scheduled.front().second();
    QCOMPARE(model.waitingShown(), !answeredFirst);
    read->finish();
    QVERIFY(!model.waitingShown());
    // A slow read turns the line on and then off, which makes two signals; a quick one makes none.
    QCOMPARE(shown.size(), answeredFirst ? 0 : 2);
    QCOMPARE(store.count(), 1);
}

// A link given at start is added before the screen listens; a failed save of it must still
// reach the screen, and a message of the screen's own is not cleared by the store recovering.
void TestScreenModel::failureBeforeTheScreenListensIsShown()
{
    auto items = std::make_shared<MemoryItemStore::State>();
    // Nothing is stored yet, so the first save adds an item and meets this failure. The script has
    // one entry, so the save after the rename goes through.
    items->addScript = {SecureItemStore::Failed};
    AccountStore store(std::make_unique<MemoryItemStore>(items));
    store.finishWrites();
    store.add(B);
    store.finishWrites();

    ScreenModel model(
        &store, [] { return 0.0; }, [](int, std::function<void()>) {});
    QCOMPARE(model.error(), QStringLiteral("This change could not be saved on this device."));

    model.openSetupKeyEntry();
    model.setSetupKey(QStringLiteral("not a key"));
    model.addFromEntry();
    // The model's own refusal takes the place of the store's message, so the later recovery of the
    // store finds a text that is not the store's to clear.
    QCOMPARE(model.error(), Refusal);
    store.rename(B.id, QStringLiteral("bob"));
    store.finishWrites();
    QVERIFY(store.failure().isEmpty());
    QCOMPARE(model.error(), Refusal);
}

void TestScreenModel::scanFound_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label"); // empty: refused
    QTest::addColumn<QString>("issuer");
    QTest::newRow("a link") << "otpauth://totp/ACME:carol?secret=MZXW6YTBOI&issuer=ACME"
                            << "carol"
                            << "ACME";
    // The link starts after the words and ends before the line break. It has no issuer parameter,
    // so ACME is cut from the label and the issuer becomes Varnok.
    QTest::newRow("leading words, trailing line break")
        << "Scan me: otpauth://totp/ACME:carol?secret=MZXW6YTBOI\r\n"
        << "carol"
        << "Varnok";
    // Cut at the last one, the text would be a link without a secret.
    QTest::newRow("two links, cut at the first")
        << "otpauth://totp/First?secret=MZXW6YTBOI&issuer=Co&next=otpauth://totp/Second"
        << "First"
        << "Co";
    // The scheme is looked for in small letters, so this passes as some other code: refused, and
    // without a notice.
    QTest::newRow("scheme in capitals") << "OTPAUTH://totp/ACME:carol?secret=MZXW6YTBOI"
                                        << ""
                                        << "";
    QTest::newRow("counter-based") << "otpauth://hotp/ACME:carol?secret=MZXW6YTBOI&counter=1"
                                   << ""
                                   << "";
    QTest::newRow("no secret") << "otpauth://totp/ACME:carol?issuer=ACME"
                               << ""
                               << "";
    QTest::newRow("secret not Base32") << "otpauth://totp/ACME:carol?secret=MZXW6YTBO1"
                                       << ""
                                       << "";
}

void TestScreenModel::scanFound()
{
    QFETCH(QString, text);
    QFETCH(QString, label);
    QFETCH(QString, issuer);
    Fixture f(QList<Account>{});
    f.model->openScanner();
    f.model->openSetupKeyEntry(); // left open by an earlier visit; the scan must not touch it
    f.model->setTyping(false);
    f.model->setAccountName(QStringLiteral("typed"));
    ChangeLog log(f.model.get());

    const bool taken = f.model->scanFound(text);
    if (label.isEmpty()) {
        QVERIFY(!taken);
        // The log stays empty for a refused text: the cover is left open and no message goes to
        // error, so scanning goes on.
        QVERIFY(log.names.isEmpty());
        QVERIFY(f.model->scanning());
        QVERIFY(f.store->accounts().isEmpty());
        // A link that was read and refused is told under the hint; other codes pass unseen.
        QCOMPARE(f.model->scanNotice().isEmpty(), !text.contains(QStringLiteral("otpauth://")));
        f.model->closeScanner();
        f.model->openScanner();
        QCOMPARE(f.model->scanNotice(), QString());
        return;
    }
    QVERIFY(taken);
    QCOMPARE(f.store->accounts().size(), 1);
    QCOMPARE(f.store->accounts()[0].label, label);
    QCOMPARE(f.store->accounts()[0].issuer, issuer);
    QCOMPARE(log.names, QStringList{"scanning"});
    QCOMPARE(f.model->accountName(), QStringLiteral("typed"));
}

void TestScreenModel::intake_data()
{
    QTest::addColumn<QString>("how"); // paste text|image|file, drop file|text
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("darkPage");
    QTest::addColumn<QString>("label"); // empty: refused

    const QString link = QStringLiteral("otpauth://totp/ACME:carol?secret=MZXW6YTBOI");
    QTest::newRow("pasted link") << "paste text"
                                 << "Link: " + link + "\n"
                                 << false << "carol";
    QTest::newRow("pasted words") << "paste text"
                                  << "carol's key" << false << "";
    QTest::newRow("pasted link asking for 8 digits")
        << "paste text" << link + "&digits=8" << false << "";
    QTest::newRow("pasted picture") << "paste image" << link << false << "carol";
    QTest::newRow("pasted picture, light on dark") << "paste image" << link << true << "carol";
    // A code without a link gets the refusal here, while the scanner passes over such a code and
    // stays open.
    QTest::newRow("pasted picture of another code") << "paste image"
                                                    << "https://example.com" << false << "";
    QTest::newRow("pasted picture file") << "paste file" << link << false << "carol";
    QTest::newRow("dropped picture file") << "drop file" << link << false << "carol";
    QTest::newRow("dropped text") << "drop text" << link << false << "carol";
    QTest::newRow("dropped file that is no picture") << "drop file"
                                                     << "" << false << "";
}

// Paste and drop take a link as a scan does, and a picture of its code as the camera would.
void TestScreenModel::intake()
{
    QFETCH(QString, how);
    QFETCH(QString, content);
    QFETCH(bool, darkPage);
    QFETCH(QString, label);

    Fixture f(QList<Account>{});
    const QImage picture =
        content.isEmpty() ? QImage() : QrFrames::scene(QSize(800, 600), {{content}}, darkPage);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("code.png"));
    if (content.isEmpty())
        QVERIFY(QFile(file).open(QIODevice::WriteOnly)); // an empty file: no picture
    else
        QVERIFY(picture.save(file));
    const QList<QUrl> files{QUrl::fromLocalFile(file)};

    // The clipboard takes ownership of this object. In the drop rows it stays empty, so an earlier
    // clipboard text cannot be what adds the account.
    auto *mime = new QMimeData;
    if (how == "paste text")
        mime->setText(content);
    else if (how == "paste image")
        mime->setImageData(picture);
    else if (how == "paste file")
        mime->setUrls(files);
    QGuiApplication::clipboard()->setMimeData(mime);

    if (how.startsWith("paste"))
        f.model->paste();
    else if (how == "drop file")
        f.model->drop(files, {});
    else
        f.model->drop({}, content);

    if (label.isEmpty()) {
        // A picture may still be being read after the call returns, so the checks have to wait;
        // QTRY_COMPARE keeps the event loop running until the value fits or its time is up.
        QTRY_COMPARE(f.model->error(), Refusal);
        QVERIFY(f.store->accounts().isEmpty());
        return;
    }
    QTRY_COMPARE(f.store->accounts().size(), 1);
    QCOMPARE(f.store->accounts()[0].label, label);
    QCOMPARE(f.model->error(), QString());
}

// Over a sheet the field takes the paste, not the screen.
void TestScreenModel::intakeOnlyOnTheMainScreen()
{
    Fixture f(QList<Account>{});
    auto *mime = new QMimeData;
    mime->setText(QStringLiteral("otpauth://totp/ACME:carol?secret=MZXW6YTBOI"));
    QGuiApplication::clipboard()->setMimeData(mime);
    f.model->openSetupKeyEntry();
    f.model->paste();
    f.model->drop({}, QStringLiteral("otpauth://totp/ACME:dave?secret=MZXW6YTBOI"));
    QVERIFY(f.store->accounts().isEmpty());
    QCOMPARE(f.model->error(), QString());

    // A picture still being read when a sheet opens adds nothing behind it.
    f.model->closeSetupKeyEntry();
    // The read starts on the main screen and the sheet opens right after it, before the event loop
    // has run again.
    f.model->takeImage(QrFrames::scene(
        QSize(800, 600), {{QStringLiteral("otpauth://totp/ACME:erin?secret=MZXW6YTBOI")}}));
    f.model->openSetupKeyEntry();
    // That nothing happens cannot be polled for, so the loop runs for half a second to give a late
    // answer time to arrive.
    QTest::qWait(500);
    QVERIFY(f.store->accounts().isEmpty());
    QCOMPARE(f.model->error(), QString());
}

void TestScreenModel::acceptedScanClearsAnOlderMessage()
{
    Fixture f(QList<Account>{});
    f.model->openScanner();
    f.model->scanFailed(QStringLiteral("This phone could not open the camera."));
    // Opening the scanner again leaves the old message in place; the accepted scan is what clears
    // it, after the cover has closed.
    f.model->openScanner();
    ChangeLog log(f.model.get());
    QVERIFY(f.model->scanFound(QStringLiteral("otpauth://totp/x?secret=MZXW6YTBOI")));
    QCOMPARE(log.names, (QStringList{"scanning", "error"}));
    QVERIFY(f.model->error().isEmpty());
}

void TestScreenModel::scanOfAStoredSecretUpdatesIt()
{
    Fixture f;
    f.model->openScanner();
    QVERIFY(f.model->scanFound("otpauth://totp/Other:renamed?issuer=Other&secret=" + B.secret));
    QCOMPARE(f.store->accounts().size(), 2);
    const Account &updated = f.store->accounts()[1];
    // The stored id is kept, although the link was read as an account of its own; label and issuer
    // come from the link.
    QCOMPARE(updated.id, B.id);
    QCOMPARE(updated.label, QStringLiteral("renamed"));
    QCOMPARE(updated.issuer, QStringLiteral("Other"));
    QVERIFY(!f.model->scanning());
}

// The cover closes as on any success, but a change the store could not keep must not be hidden.
void TestScreenModel::scanKeepsTheStoresMessage()
{
    Fixture f;
    // The accounts item exists already, so the save is an update and not an add, and the failure
    // has to be scripted there.
    f.items->updateScript = {SecureItemStore::Failed};
    f.model->openScanner();
    QVERIFY(f.model->scanFound(QStringLiteral("otpauth://totp/x?secret=MZXW6YTBOI")));
    // The scan closes the cover without waiting for the outcome of the save; the failure is looked
    // for after finishWrites.
    QVERIFY(!f.model->scanning());
    f.store->finishWrites();
    QCOMPARE(f.model->error(), QStringLiteral("This change could not be saved on this device."));
}

void TestScreenModel::cameraFailureClosesWithTheMessage()
{
    Fixture f;
    f.model->openScanner();
    ChangeLog log(f.model.get());
    const QString message = ScannerController::permissionMessage();
    f.model->scanFailed(message);
    QCOMPARE(log.names, (QStringList{"error", "scanning"}));
    QCOMPARE(f.model->error(), message);
}

// The app readies the camera's module before the cover is made; a camera that cannot be
// readied keeps the cover closed and says why, and the next try asks again.
void TestScreenModel::scannerOpensOnlyOnceReady()
{
    Fixture f;
    int asked = 0;
    bool ready = false;
    // The preparation is set on the class and not on one model, so it would outlast this fixture.
    ScreenModel::setScannerPreparation([&] {
        ++asked;
        return ready;
    });
    // Puts the default back also when a check fails and returns early; otherwise later tests would
    // call a lambda whose variables are gone.
    const auto restore = qScopeGuard([] { ScreenModel::setScannerPreparation({}); });

    ChangeLog refused(f.model.get());
    f.model->openScanner();
    QVERIFY(!f.model->scanning());
    QCOMPARE(f.model->error(), ScannerController::cameraMessage());
    QCOMPARE(refused.names, QStringList{"error"});

    ready = true;
    f.model->openScanner();
    QVERIFY(f.model->scanning());
    f.model->openScanner(); // already open: not readied again
    f.model->setScanning(false);
    QVERIFY(!f.model->scanning());
    QCOMPARE(asked, 2);
}

void TestScreenModel::leavingTheScanner()
{
    Fixture f;
    f.model->openScanner();
    f.model->scanFailed(QStringLiteral("older"));
    f.model->setAccountName(QStringLiteral("name"));
    f.model->setSetupKey(QStringLiteral("JBSW"));

    f.model->openScanner();
    ChangeLog closing(f.model.get());
    f.model->closeScanner();
    QCOMPARE(closing.names, QStringList{"scanning"});

    f.model->openScanner();
    ChangeLog switching(f.model.get());
    f.model->switchToSetupKey();
    // The cover closes before the sheet opens, and the message, name and key of before are carried
    // over.
    QCOMPARE(switching.names, (QStringList{"scanning", "typing"}));
    QCOMPARE(f.model->error(), QStringLiteral("older"));
    QCOMPARE(f.model->accountName(), QStringLiteral("name"));
    QCOMPARE(f.model->setupKey(), QStringLiteral("JBSW"));
}

// A frame decoded, or a camera error raised, just as the user left the cover.
void TestScreenModel::lateScannerCallsChangeNothing()
{
    Fixture f(QList<Account>{});
    f.model->openScanner();
    f.model->switchToSetupKey();
    ChangeLog log(f.model.get());
    // The link is one that an open scanner accepts, so the closed cover is the reason for the
    // refusal.
    QVERIFY(!f.model->scanFound(QStringLiteral("otpauth://totp/x?secret=MZXW6YTBOI")));
    f.model->scanFailed(ScannerController::cameraMessage());
    QVERIFY(log.names.isEmpty());
    QVERIFY(f.store->accounts().isEmpty());
}

// A camera view can still hold the actions for a moment after the model is gone.
void TestScreenModel::scannerActionsOutliveNoModel()
{
    ScannerActions actions;
    {
        Fixture f;
        actions = f.model->scannerActions();
        f.model->openScanner();
        actions.onFailure(QStringLiteral("message"));
        QCOMPARE(f.model->error(), QStringLiteral("message"));
    }
    // With the model gone a link is answered with false and a failure has no effect; the callbacks
    // must not reach into the destroyed model.
    QVERIFY(!actions.onFound(QStringLiteral("otpauth://totp/x?secret=MZXW6YTBOI")));
    actions.onFailure(QStringLiteral("message"));
}

// The clipboard needs a GUI application, which the runners used for the filter and query tests do
// not create.
QTEST_MAIN(TestScreenModel)
#include "tst_screenmodel.moc"
