#pragma once

#include <QString>

#include <optional>

// One object found in a video frame or picture. Only machine-readable codes carry text, and
// even then the text can be missing (a code whose payload is not text).
struct DetectedObject {
    bool machineReadable = true;
    std::optional<QString> text;
};
