#pragma once

// Links the camera's QML module into a program that calls it: tests and tools, whose engines
// find it as they find the others. The window loads the module's library instead.
void linkCameraModule();
