/*
 * Filters what a ScreenReader decodes and offers each fitting text to the owner through onFound
 * until one is taken. The reader's signals drive it: detections go to receive(), a failure goes to
 * onFailure, and the two state changes are passed on. Neither handled_ nor failed_ is ever reset;
 * once one is set, the queries answer false and readAgain() does nothing.
 */
#include "screen_scanner.h"

#include "screen_reader.h"
#include "totp.h"

#include <QPointer>

ScreenScanner::ScreenScanner(std::unique_ptr<ScreenReader> reader, QObject *parent)
    : QObject(parent)
    , reader_(std::move(reader))
{
    connect(reader_.get(), &ScreenReader::detected, this, &ScreenScanner::receive);
    connect(reader_.get(), &ScreenReader::failed, this, [this] {
        if (handled_ || failed_)
            return;
        failed_ = true;
        // Called through a copy: the handler may lead to viewGone(), which empties onFailure while
        // it still runs.
        if (const auto failure = onFailure)
            failure();
    });
    connect(reader_.get(), &ScreenReader::waitsForRequestChanged, this,
            &ScreenScanner::waitsForRequestChanged);
    connect(reader_.get(), &ScreenReader::askingChanged, this, &ScreenScanner::askingChanged);
}

ScreenScanner::~ScreenScanner() = default;

QString ScreenScanner::screenMessage()
{
    return tr("This computer did not let the app read the screen.");
}

void ScreenScanner::start()
{
    reader_->start();
}

bool ScreenScanner::waitsForRequest() const
{
    return !handled_ && !failed_ && reader_->waitsForRequest();
}

void ScreenScanner::readAgain()
{
    if (!handled_ && !failed_)
        reader_->readAgain();
}

bool ScreenScanner::asking() const
{
    return !handled_ && !failed_ && reader_->asking();
}

void ScreenScanner::viewGone()
{
    onFound = nullptr;
    onFailure = nullptr;
    // Set even when no code was taken: receive() and the failure handler both stop at it.
    handled_ = true;
    reader_->stop();
}

void ScreenScanner::receive(const QList<DetectedObject> &objects)
{
    if (handled_ || answering_)
        return;
    QPointer self(this);
    for (const DetectedObject &object : objects) {
        if (!object.machineReadable || !object.text ||
            !object.text->contains(Totp::LinkScheme, Qt::CaseSensitive))
            continue;
        // The owner may close the view, and with it this scanner, before it answers.
        const ScannerController::Found found = onFound;
        // Tested for each object: a viewGone() during the previous answer has emptied onFound,
        // which ends the loop here.
        if (!found)
            return;
        answering_ = true;
        const bool taken = found(*object.text);
        if (!self)
            return;
        answering_ = false;
        if (taken) {
            handled_ = true;
            reader_->stop();
            return;
        }
    }
}
