#pragma once

// Opens one of the app's own libraries from the folder this window library was loaded from,
// whether in a build folder or installed. Found by full path, since a run path would not apply
// when a sanitizer's dlopen stands in between. Null, with the reason on stderr, when it cannot.
void *openPrivateLibrary(const char *fileName);
