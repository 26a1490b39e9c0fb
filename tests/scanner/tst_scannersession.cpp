/*
 * Checks that a shown scanner session keeps the actions it was first given. A scripted camera
 * takes the real one's place through the static source factory, so the test can deliver a code by
 * hand and see which callback receives it.
 */
#include "scanner_session.h"
#include "scripted_camera_source.h"

#include <QCoreApplication>
#include <QTest>

namespace {

using Script = ScriptedCameraSource::Script;

const QString Link = QStringLiteral("otpauth://totp/ACME:alice?secret=JBFHX9CSUMMI2IFV");

// Queued work (the start of the camera) runs from the event loop.
void settle()
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

} // namespace

class TestScannerSession : public QObject {
    Q_OBJECT

private slots:
    void keepsTheFirstActions();
};

void TestScannerSession::keepsTheFirstActions()
{
    QList<ScriptedCameraSource *> made;
    // Shared with the script, so the entries can still be read once the session and its camera are
    // gone.
    auto journal = std::make_shared<QStringList>();
    ScannerSession::setSourceFactory([&made, journal](QObject *) {
        Script script;
        script.journal = journal;
        auto source = std::make_unique<ScriptedCameraSource>(script);
        made << source.get();
        return source;
    });
    QStringList first, second;
    ScannerActions actions;
    actions.onFound = [&first](const QString &text) {
        first << text;
        return false;
    };
    {
        ScannerSession session;
        session.setActions(actions);
        session.componentComplete();
        QVERIFY(!session.started());

        session.setShown(true);
        QVERIFY(session.started());
        settle();
        QCOMPARE(made.size(), 1);

        // New actions set while the session is shown are not taken up, and hiding and showing it
        // again neither swaps them in nor makes a second camera.
        actions.onFound = [&second](const QString &text) {
            second << text;
            return false;
        };
        session.setActions(actions);
        session.setShown(false);
        session.setShown(true);
        made.first()->deliverText(Link);
        QCOMPARE(made.size(), 1);
        QCOMPARE(first, QStringList{Link});
        QVERIFY(second.isEmpty());
    }
    // The view's end stopped the camera, and the controller went with it.
    QCOMPARE(journal->last(), QStringLiteral("stop"));
    settle();
    // The factory refers to the local list, so leaving it set would keep a dangling reference
    // after the return.
    ScannerSession::setSourceFactory({});
}

QTEST_GUILESS_MAIN(TestScannerSession)
#include "tst_scannersession.moc"
