#pragma once

#include <QByteArray>

// The app's own libraries (the window side, the keyring's, the camera's) sit in one folder: the
// build folder, or the app's library folder once installed. They are opened by full path, since
// a run path would not apply when a sanitizer's dlopen stands in between.

// The folder, ending in '/', of the program or library that holds this code; empty if unknown.
QByteArray ownLibraryFolder();

// Opens `fileName` from `folder`. Null, with the reason on stderr, when it cannot.
void *openPrivateLibrary(const QByteArray &folder, const char *fileName);
