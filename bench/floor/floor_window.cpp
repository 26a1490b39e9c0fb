#include <QGuiApplication>
#include <QQuickView>

// The least a Qt Quick app can be: one view, one Rectangle, one Text, at the app's window size.
// bench/app-benchmarks runs it beside the app so that each figure has a floor from the same run.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/floor/Floor.qml")));
    if (view.status() != QQuickView::Ready)
        return 1;
    view.resize(390, 844);
    view.show();
    return app.exec();
}
