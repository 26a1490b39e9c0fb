#pragma once

// Makes screen casts read their frames through the PipeWire library beside this window
// library, loaded the first time a screen cast starts: PipeWire stays off the start-up path.
void useScreenStreamLibrary();
