#include <QObject>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Varnok_StylePlugin)

class Setup : public QObject {
    Q_OBJECT

public slots:
    // The module is linked in; its qmldir is in the resources, which Qt 6.4 does not search.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_style, Setup)

#include "tst_style.moc"
