#include "fixture_display.h"
#include "scanner_actions.h"
#include "scanner_session.h"
#include "scripted_camera_source.h"
#include "test_qml_modules.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

namespace {

// A camera frame in two halves side by side, twice as wide as high: left red, right green.
QVideoFrame halvesFrame()
{
    const QSize size(320, 160);
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
    frame.map(QVideoFrame::WriteOnly);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(frame.bits(0) + y * frame.bytesPerLine(0));
        for (int x = 0; x < size.width(); ++x)
            line[x] = x < size.width() / 2 ? 0xffff0000 : 0xff00ff00; // BGRA bytes, little endian
    }
    frame.unmap();
    return frame;
}

bool near(QRgb pixel, QColor expected)
{
    return qAbs(qRed(pixel) - expected.red()) < 40 && qAbs(qGreen(pixel) - expected.green()) < 40 &&
           qAbs(qBlue(pixel) - expected.blue()) < 40;
}

} // namespace

// The camera picture as the window's renderer draws it: Qt Quick's software scene graph, as the
// app uses on the desktop, and OpenGL (run on a real X server), as a user may choose.
class TestCameraPicture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ScannerSession::setSourceFactory([](QObject *) {
            return std::make_unique<ScriptedCameraSource>(ScriptedCameraSource::Script{});
        });
    }

    void framesFillTheViewCropped()
    {
        QQuickView view;
        useTestQmlModules(*view.engine());
        view.setInitialProperties(
            {{QStringLiteral("actions"), QVariant::fromValue(ScannerActions{})}});
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Varnok/Scanner/QRScannerView.qml")));
        QVERIFY2(view.status() == QQuickView::Ready, qPrintable(view.errors().value(0).toString()));
        view.resize(100, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QQuickWindow *window = &view;

        auto *session = window->contentItem()->findChild<ScannerSession *>("scannerSession");
        QVERIFY(session);
        QVideoSink *preview = nullptr;
        QTRY_VERIFY((preview = qobject_cast<QVideoSink *>(session->preview())) != nullptr);
        QCOMPARE(window->rendererInterface()->graphicsApi(), expectedApi());

        preview->setVideoFrame(halvesFrame());
        // Cropped, not letterboxed: a wide frame in a tall view fills its height, and only the
        // middle of the frame shows, where the halves meet.
        QImage shown;
        QTRY_VERIFY_WITH_TIMEOUT(
            (shown = window->grabWindow(),
             near(shown.pixel(shown.width() / 4, shown.height() / 2), Qt::red)),
            5000);
        const int w = shown.width(), h = shown.height();
        QVERIFY(near(shown.pixel(w / 4, 2), Qt::red));
        QVERIFY(near(shown.pixel(w / 4, h - 3), Qt::red));
        QVERIFY(near(shown.pixel(3 * w / 4, 2), Qt::green));
        QVERIFY(near(shown.pixel(3 * w / 4, h - 3), Qt::green));
        QVERIFY(near(shown.pixel(3 * w / 4, h / 2), Qt::green));
    }

private:
    static QSGRendererInterface::GraphicsApi expectedApi()
    {
        return qEnvironmentVariable("QSG_RHI_BACKEND") == QLatin1String("opengl")
                   ? QSGRendererInterface::OpenGL
                   : QSGRendererInterface::Software;
    }
};

int main(int argc, char **argv)
{
    if (!useFixtureDisplay())
        return 1;
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    TestCameraPicture test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_camerapicture.moc"
