#pragma once

#include <thread>

// Fontconfig reads its configuration, some fifty files, the first time anything asks for a
// font, and Qt asks only when the first text is laid out, on the main thread. This reads it on
// a thread of its own while Qt starts; fontconfig makes the first caller's configuration the
// one every later caller shares. Joined when it goes out of scope.
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

private:
    std::thread thread_;
};
