#include "qml_modules.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Varnok_ScannerPlugin)
Q_IMPORT_QML_PLUGIN(Varnok_ScreensPlugin)
Q_IMPORT_QML_PLUGIN(Varnok_StylePlugin)

void useAppQmlModules(QQmlEngine &engine)
{
    // Qt 6.4 has no loadFromModule and does not search the resources by itself: the modules'
    // qmldir files live under this resource path.
    engine.addImportPath(QStringLiteral(":/qt/qml"));
}
