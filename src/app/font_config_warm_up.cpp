/*
 * Runs FcInit on its own thread; destroying that thread unjoined would terminate the process.
 */
#include "font_config_warm_up.h"

#include <fontconfig/fontconfig.h>

FontConfigWarmUp::FontConfigWarmUp()
    : thread_([] { FcInit(); })
{
}

FontConfigWarmUp::~FontConfigWarmUp()
{
    thread_.join();
}
