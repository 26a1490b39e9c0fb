#pragma once

#include <functional>

// The window's renderer. Measured on xcb, this small and mostly still window starts in about
// half the time, with less than half the memory and a fifth of the CPU per tick on Qt Quick's
// software scene graph than on OpenGL (the README has the figures), so that is the default on
// the desktop. A user's own choice in the environment wins.
struct SceneGraphChoice {
    bool software = false;
};

// `isSet` tells whether an environment variable is set (injected so tests can pin it).
SceneGraphChoice chooseSceneGraph(const std::function<bool(const char *)> &isSet);

// Applies the choice for this process; call before the first window is made.
void applySceneGraphChoice(const SceneGraphChoice &choice);
