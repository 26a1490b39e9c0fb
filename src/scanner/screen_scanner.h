#pragma once

#include "scanner_controller.h"

#include <QObject>

#include <functional>
#include <memory>

class ScreenReader;

// Offers the codes read off the screen to its owner, as the camera's controller offers what
// the camera sees: each text holding "otpauth://", in the order found, until the owner takes
// one. A screen may show several codes at once, so a refused one does not hide the next.
class ScreenScanner : public QObject {
    Q_OBJECT

public:
    explicit ScreenScanner(std::unique_ptr<ScreenReader> reader, QObject *parent = nullptr);
    ~ScreenScanner() override;

    // Both may stay absent; an absent action is simply not called.
    ScannerController::Found onFound;
    std::function<void()> onFailure; // the screen cannot be read

    void start();
    // As for the camera's controller: stop and call no action again.
    void viewGone();
    bool handled() const { return handled_; }
    bool failed() const { return failed_; }
    // The screen is read once per request of the user's (see ScreenReader).
    bool waitsForRequest() const;
    void readAgain();
    bool asking() const;

    static QString screenMessage();

signals:
    void waitsForRequestChanged();
    void askingChanged();

private:
    void receive(const QList<DetectedObject> &objects);

    std::unique_ptr<ScreenReader> reader_;
    bool handled_ = false;
    bool failed_ = false;
    bool answering_ = false; // inside onFound
};
