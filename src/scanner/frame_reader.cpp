#include "frame_reader.h"

#include "qr_decoder.h"

#include <memory>

FrameReader::FrameReader(QObject *parent)
    : FrameReader([decoder = std::make_shared<QrDecoder>()](
                      const QVideoFrame &frame) { return decoder->decode(frame); },
                  parent)
{
}

FrameReader::FrameReader(Decode decode, QObject *parent)
    : QObject(parent)
    , decode_(std::move(decode))
    , worker_(new QObject)
{
    thread_.setObjectName(QStringLiteral("QR decoder"));
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

FrameReader::~FrameReader()
{
    thread_.quit();
    thread_.wait();
}

void FrameReader::read(const QVideoFrame &frame)
{
    if (busy_) {
        ++dropped_;
        return;
    }
    busy_ = true;
    // `this` is only used through the answer posted back, which Qt drops if this reader is
    // gone; the destructor waits for the thread, so `decode_` outlives every call.
    QMetaObject::invokeMethod(worker_, [this, frame] {
        QList<DetectedObject> objects = decode_(frame);
        QMetaObject::invokeMethod(this, [this, objects = std::move(objects)] {
            busy_ = false;
            emit detected(objects);
        });
    });
}
