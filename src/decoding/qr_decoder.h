#pragma once

#include "detected_object.h"
#include "luminance.h"

#include <QImage>
#include <QList>

#include <memory>

// Finds the QR codes in camera frames and pictures, in the order the decoder reports them. It keeps
// state from frame to frame, so one decoder serves one stream of frames on one thread. The
// decoding library stays behind this class: no user of it sees its types.
class QrDecoder {
public:
    QrDecoder();
    ~QrDecoder();
    QrDecoder(const QrDecoder &) = delete;
    QrDecoder &operator=(const QrDecoder &) = delete;

    // A camera frame's brightness, as the camera's side of the scanner reads it out.
    QList<DetectedObject> decode(const Luminance &frame);
    // Any picture Qt can hold; transparent parts read as white, as a viewer shows them.
    QList<DetectedObject> decode(const QImage &picture);

private:
    struct Library;
    std::unique_ptr<Library> library_;
};
