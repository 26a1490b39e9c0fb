#pragma once

// Points this process at the X server that scripts/xserver started in $VARNOK_XSERVER_DIR, if
// that is set; its number is known only once it runs. Call before the application is made.
// False, with a message, when the folder holds no running server.
bool useFixtureDisplay();
