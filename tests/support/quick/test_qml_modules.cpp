#include "test_qml_modules.h"

#include "camera_module.h"
#include "qml_modules.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VarnokTest_CasesPlugin)

void useTestQmlModules(QQmlEngine &engine)
{
    // The tests' module lies under the same resource path as the app's.
    useAppQmlModules(engine);
    linkCameraModule();
}
