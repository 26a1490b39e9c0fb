#pragma once

#include "camera_source.h"

#include <QObject>
#include <QThread>
#include <QVideoFrame>

#include <functional>

// Decodes frames on one worker thread of its own, so the main thread never decodes. A frame that
// arrives while the worker is busy is dropped: the camera sends the next one soon enough, and a
// queue would only make the answer late.
class FrameReader : public QObject {
    Q_OBJECT

public:
    using Decode = std::function<QList<DetectedObject>(const QVideoFrame &frame)>;

    explicit FrameReader(QObject *parent = nullptr);
    // For tests: decoding that they control. `decode` is only ever called on the worker thread.
    explicit FrameReader(Decode decode, QObject *parent = nullptr);
    // Waits for a decode in progress to end.
    ~FrameReader() override;

    // Main thread only.
    void read(const QVideoFrame &frame);
    bool busy() const { return busy_; }
    int droppedFrames() const { return dropped_; }

signals:
    // On the main thread, once for every frame that was decoded.
    void detected(const QList<DetectedObject> &objects);

private:
    Decode decode_;
    QThread thread_;
    QObject *worker_;
    bool busy_ = false;
    int dropped_ = 0;
};
