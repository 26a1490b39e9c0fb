/*
 * Runs one decode at a time on a worker thread and posts the result back to the reader's own
 * thread. Both kinds of read end in readOnWorker, which counts and drops a request while busy_ is
 * set. That flag changes only on the reader's side, so it needs no lock.
 */
#include "frame_reader.h"

#include "qr_decoder.h"

FrameReader::FrameReader(QObject *parent)
    : FrameReader(DecodePicture(), parent)
{
}

FrameReader::FrameReader(DecodePicture decodePicture, QObject *parent)
    : QObject(parent)
    , decoder_(std::make_shared<QrDecoder>())
    , decodePicture_(std::move(decodePicture))
    , worker_(new QObject)
{
    if (!decodePicture_) {
        decodePicture_ = [decoder = decoder_](const QImage &picture) {
            return decoder->decode(picture);
        };
    }
    thread_.setObjectName(QStringLiteral("QR decoder"));
    worker_->moveToThread(&thread_);
    // The worker has no parent, as moveToThread requires, so the thread's end is what deletes it.
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

FrameReader::~FrameReader()
{
    thread_.quit();
    thread_.wait();
}

void FrameReader::read(Job job)
{
    readOnWorker([decoder = decoder_, job = std::move(job)] { return job(*decoder); });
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
            // Cleared before the signal, so a slot connected directly can start the next read at
            // once.
            busy_ = false;
            emit detected(objects);
        });
    });
}
