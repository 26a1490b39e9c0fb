#pragma once

#include "detected_object.h"

#include <QList>
#include <QVideoFrame>

#include <cstdint>
#include <vector>

class QrDecoder;

// A camera frame through the QR decoder, its brightness read in place where the format allows;
// `scratch` holds a converted copy where it does not, and is reused from frame to frame.
QList<DetectedObject> decodeFrame(QrDecoder &decoder, const QVideoFrame &frame,
                                  std::vector<std::uint8_t> &scratch);
