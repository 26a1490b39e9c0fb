#include "frame_reader.h"

#include "qr_decoder.h"

namespace {

FrameReader::DecodePicture decodePictures(std::shared_ptr<QrDecoder> decoder)
{
    return
        [decoder = std::move(decoder)](const QImage &picture) { return decoder->decode(picture); };
}

} // namespace

FrameReader::FrameReader(QObject *parent)
    : FrameReader(std::make_shared<QrDecoder>(), parent)
{
}

// One decoder for frames and pictures alike: one decode runs at a time, always on the worker.
FrameReader::FrameReader(const std::shared_ptr<QrDecoder> &decoder, QObject *parent)
    : FrameReader([decoder](const QVideoFrame &frame) { return decoder->decode(frame); },
                  decodePictures(decoder), parent)
{
}

FrameReader::FrameReader(Decode decode, QObject *parent)
    : FrameReader(std::move(decode), decodePictures(std::make_shared<QrDecoder>()), parent)
{
}

FrameReader::FrameReader(Decode decode, DecodePicture decodePicture, QObject *parent)
    : QObject(parent)
    , decode_(std::move(decode))
    , decodePicture_(std::move(decodePicture))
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
    readOnWorker([this, frame] { return decode_(frame); });
}

void FrameReader::read(const QImage &picture)
{
    readOnWorker([this, picture] { return decodePicture_(picture); });
}

void FrameReader::readOnWorker(std::function<QList<DetectedObject>()> decode)
{
    if (busy_) {
        ++dropped_;
        return;
    }
    busy_ = true;
    // `this` is only used through the answer posted back, which Qt drops if this reader is
    // gone; the destructor waits for the thread, so the decoders outlive every call.
    QMetaObject::invokeMethod(worker_, [this, decode = std::move(decode)] {
        QList<DetectedObject> objects = decode();
        QMetaObject::invokeMethod(this, [this, objects = std::move(objects)] {
            busy_ = false;
            emit detected(objects);
        });
    });
}
