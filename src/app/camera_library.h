#pragma once

// Loads the camera's library, which registers the camera's QML module as it loads, from the
// folder this window library was loaded from. Done once, when the scanner first opens: Qt
// Multimedia and what it brings stay off the start-up path. False when it cannot be loaded.
bool loadCameraLibrary();
