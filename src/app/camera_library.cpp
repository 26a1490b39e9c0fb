/*
 * Opens the camera library on the first call and remembers the outcome, failure included.
 */
#include "camera_library.h"

#include "private_library.h"

bool loadCameraLibrary()
{
    static const bool loaded = openPrivateLibrary("libvarnok-authenticator-camera.so") != nullptr;
    return loaded;
}
