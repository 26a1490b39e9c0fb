#include "camera_module.h"

#include <QtQml/qqmlextensionplugin.h>

// The module's types, its files and its registration come with this file, and register as it
// loads, before any engine imports the module.
Q_IMPORT_QML_PLUGIN(Varnok_CameraPlugin)

void linkCameraModule() {}
