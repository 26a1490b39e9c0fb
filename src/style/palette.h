#pragma once

#include <QColor>

// The app's colours, in one place. sRGB components at opacity 1.
namespace Palette {

inline QColor bg()
{
    return QColor::fromRgbF(0.031f, 0.067f, 0.059f);
}
inline QColor card()
{
    return QColor::fromRgbF(0.09f, 0.188f, 0.157f);
}
inline QColor ink()
{
    return QColor::fromRgbF(0.965f, 0.945f, 0.906f);
}
inline QColor muted()
{
    return QColor::fromRgbF(0.718f, 0.667f, 0.596f);
}
inline QColor gold()
{
    return QColor::fromRgbF(0.902f, 0.788f, 0.541f);
}
inline QColor danger()
{
    return QColor::fromRgbF(0.906f, 0.698f, 0.643f);
}
// The "Copied" notice's own green, outside the six.
inline QColor copiedGreen()
{
    return QColor::fromRgbF(0.561f, 0.808f, 0.69f);
}

} // namespace Palette
