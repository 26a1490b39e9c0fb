#pragma once

#include "camera_source.h"

#include <QImage>
#include <QObject>
#include <QThread>
#include <QVideoFrame>

#include <functional>
#include <memory>

class QrDecoder;

// Decodes frames and pictures (screens, pasted images) on one worker thread of its own, so the
// main thread never decodes. One that arrives while the worker is busy is dropped: the camera
// sends the next one soon enough, and a queue would only make the answer late.
class FrameReader : public QObject {
    Q_OBJECT

public:
    using Decode = std::function<QList<DetectedObject>(const QVideoFrame &frame)>;
    using DecodePicture = std::function<QList<DetectedObject>(const QImage &picture)>;

    explicit FrameReader(QObject *parent = nullptr);
    // For tests: decoding that they control, only ever called on the worker thread. Pictures
    // are read by the real decoder unless `decodePicture` is given.
    explicit FrameReader(Decode decode, QObject *parent = nullptr);
    FrameReader(Decode decode, DecodePicture decodePicture, QObject *parent = nullptr);
    // Waits for a decode in progress to end.
    ~FrameReader() override;

    // Main thread only. Frames and pictures take turns on the one worker.
    void read(const QVideoFrame &frame);
    void read(const QImage &picture);
    bool busy() const { return busy_; }
    int droppedFrames() const { return dropped_; }

signals:
    // On the main thread, once for every frame that was decoded.
    void detected(const QList<DetectedObject> &objects);

private:
    FrameReader(const std::shared_ptr<QrDecoder> &decoder, QObject *parent);
    void readOnWorker(std::function<QList<DetectedObject>()> decode);

    Decode decode_;
    DecodePicture decodePicture_;
    QThread thread_;
    QObject *worker_;
    bool busy_ = false;
    int dropped_ = 0;
};
