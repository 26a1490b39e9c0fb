#pragma once

#include "detected_object.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

class QrDecoder;

// Decodes frames and pictures (screens, pasted images) on one worker thread of its own, so the
// main thread never decodes. One that arrives while the worker is busy is dropped: the camera
// sends the next one soon enough, and a queue would only make the answer late.
class FrameReader : public QObject {
    Q_OBJECT

public:
    // One decode, run on the worker with the reader's decoder: a camera frame is read out there.
    using Job = std::function<QList<DetectedObject>(QrDecoder &decoder)>;
    using DecodePicture = std::function<QList<DetectedObject>(const QImage &picture)>;

    explicit FrameReader(QObject *parent = nullptr);
    // For tests: pictures decoded as they say, only ever called on the worker thread.
    explicit FrameReader(DecodePicture decodePicture, QObject *parent = nullptr);
    // Waits for a decode in progress to end.
    ~FrameReader() override;

    // Main thread only. Frames and pictures take turns on the one worker.
    void read(Job job);
    void read(const QImage &picture);
    bool busy() const { return busy_; }
    int droppedFrames() const { return dropped_; }

signals:
    // On the main thread, once for every frame that was decoded.
    void detected(const QList<DetectedObject> &objects);

private:
    void readOnWorker(std::function<QList<DetectedObject>()> decode);

    // Used on the worker only, one call at a time.
    std::shared_ptr<QrDecoder> decoder_;
    DecodePicture decodePicture_;
    QThread thread_;
    QObject *worker_;
    bool busy_ = false;
    int dropped_ = 0;
};
