#include "account_store.h"
#include "keyring_control.h"
#include "qml_modules.h"
#include "secret_service_item_store.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Totp::Account;

// The window while the read at start waits on KeePassXC's unlock dialog (the CTest fixture
// "keepassxc", its database locked): on KeePassXC's own X display, the app's window is up and
// says that it is opening the accounts at the same time as the dialog, and the list comes in
// once the dialog is answered.
class TestOpeningWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void screenSaysItIsOpening();
    void appWindowShowsBesideTheDialog();

private:
    bool relock_ = false;
};

namespace {

const Account A{"ID-A", "ACME", "alice", "JBSWY3DPEHPK3PXP"};
const Account B{"ID-B", "Varnok", "bob", "GEZDGNBVGY3TQOJQ"};
constexpr int DialogWait = 30'000;

// A window of this name shows on the display now.
bool windowShowing(const QString &name)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), name});
    return search.waitForFinished(5000) && search.exitStatus() == QProcess::NormalExit &&
           search.exitCode() == 0;
}

} // namespace

void TestOpeningWindow::initTestCase()
{
    QVERIFY2(KeyringControl::available(), "the keepassxc fixture is not running");
    QCOMPARE(KeyringControl::provider(), QStringLiteral("keepassxc"));
}

// Two accounts stored, then the database locked: the next read shows the unlock dialog.
void TestOpeningWindow::init()
{
    QVERIFY(KeyringControl::clearAll());
    QVERIFY(KeyringControl::write(AccountStore::Service, Totp::encodeAccounts({A, B})));
    relock_ = KeyringControl::lock();
    QVERIFY(relock_);
}

void TestOpeningWindow::cleanup()
{
    if (std::exchange(relock_, false))
        QVERIFY(KeyringControl::unlock());
}

void TestOpeningWindow::screenSaysItIsOpening()
{
    AccountStore store(std::make_unique<SecretServiceItemStore>());
    QQuickView view;
    useAppQmlModules(*view.engine());
    view.setInitialProperties({{QStringLiteral("store"), QVariant::fromValue(&store)}});
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(390, 844);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Varnok/Screens/ContentView.qml")));
    QCOMPARE(view.status(), QQuickView::Ready);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QQuickWindow *window = &view;

    auto *opening = window->findChild<QQuickItem *>(QStringLiteral("opening"));
    auto *list = window->findChild<QQuickItem *>(QStringLiteral("list"));
    auto *scan = window->findChild<QQuickItem *>(QStringLiteral("scan"));
    QVERIFY(opening && list && scan);
    QTRY_VERIFY_WITH_TIMEOUT(KeyringControl::promptShowing(), DialogWait);
    QTRY_VERIFY(opening->isVisible());
    QVERIFY(store.opening());
    QVERIFY(KeyringControl::promptShowing()); // both at once
    QCOMPARE(opening->property("text").toString(), QStringLiteral("Opening your accounts…"));
    QVERIFY(scan->isEnabled());

    auto user = KeyringControl::answerPrompt();
    QVERIFY(user.finish());
    relock_ = false;
    QTRY_VERIFY_WITH_TIMEOUT(!store.opening(), DialogWait);
    QCOMPARE(store.count(), 2);
    QTRY_VERIFY(list->isVisible());
    QVERIFY(!opening->isVisible());
    QVERIFY(store.failure().isEmpty());
}

// The installed program, not a test's window: it maps its window while the dialog is up.
void TestOpeningWindow::appWindowShowsBesideTheDialog()
{
    QTemporaryDir runtime; // the single-instance lock and socket of this run alone
    QVERIFY(runtime.isValid());
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(APP_PATH), QStringList());
    QVERIFY(app.waitForStarted());

    const QString title = QStringLiteral("^Varnok Authenticator$");
    QTRY_VERIFY_WITH_TIMEOUT(KeyringControl::promptShowing(), DialogWait);
    QTRY_VERIFY_WITH_TIMEOUT(windowShowing(title), DialogWait);
    QVERIFY(KeyringControl::promptShowing());
    QCOMPARE(app.state(), QProcess::Running);

    auto user = KeyringControl::answerPrompt();
    QVERIFY(user.finish());
    relock_ = false;
    QVERIFY(windowShowing(title));
    app.terminate();
    QVERIFY(app.waitForFinished(10'000));
}

// On KeePassXC's display, so that its dialog and the app's window are on one screen.
int main(int argc, char **argv)
{
    QFile display(qEnvironmentVariable("VARNOK_KEYRING_DIR") + QStringLiteral("/display"));
    if (display.open(QIODevice::ReadOnly))
        qputenv("DISPLAY", ":" + display.readAll().trimmed());
    qputenv("XAUTHORITY", qEnvironmentVariable("VARNOK_KEYRING_DIR").toUtf8() + "/xauthority");
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    TestOpeningWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_openingwindow.moc"
