#include "scene_graph.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

SceneGraphChoice chooseSceneGraph(const std::function<bool(const char *)> &isSet)
{
#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
    const bool userChose = isSet("QT_QUICK_BACKEND") || isSet("QSG_RHI_BACKEND");
    return {.software = !userChose};
#else
    // Phones have a GPU driver and screens of many more pixels: Qt's own choice stands there.
    Q_UNUSED(isSet);
    return {};
#endif
}

void applySceneGraphChoice(const SceneGraphChoice &choice)
{
    if (choice.software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}
