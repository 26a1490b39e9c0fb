#pragma once

#include "camera_source.h"

#include <QImage>
#include <QVideoFrame>

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>

#include <cstdint>
#include <vector>

// Finds the QR codes in camera frames and pictures, in the order the decoder reports them. It keeps
// state from frame to frame, so one decoder serves one stream of frames on one thread.
class QrDecoder {
public:
    QrDecoder();

    QList<DetectedObject> decode(const QVideoFrame &frame);
    // Any picture Qt can hold; transparent parts read as white, as a viewer shows them.
    QList<DetectedObject> decode(const QImage &picture);
    QList<DetectedObject> decode(const ZXing::ImageView &image);

private:
    ZXing::DecodeHints hints_;
    // Light-on-dark codes (setup pages in dark mode) are found by reading the picture inverted:
    // while nothing is found the decoder takes turns, so each polarity costs one decode per frame.
    bool inverted_ = false;
    std::vector<std::uint8_t> scratch_;
    std::vector<std::uint8_t> invertedScratch_;
};
