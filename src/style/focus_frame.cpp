/*
 * The setters signal only a changed value, so writing the same one again wakes no bindings.
 */
#include "focus_frame.h"

void FocusFrameAttached::setRadius(qreal radius)
{
    if (radius_ == radius)
        return;
    radius_ = radius;
    emit radiusChanged();
}

void FocusFrameAttached::setOutset(qreal outset)
{
    if (outset_ == outset)
        return;
    outset_ = outset;
    emit outsetChanged();
}

FocusFrameAttached *FocusFrames::of(QObject *item) const
{
    if (item == nullptr)
        return nullptr;
    // Creating here would give a frame to every item merely asked about.
    return qobject_cast<FocusFrameAttached *>(
        qmlAttachedPropertiesObject<FocusFrame>(item, /*create=*/false));
}
