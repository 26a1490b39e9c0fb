#include "screen_model.h"

#include <QPointer>

ScannerActions ScreenModel::scannerActions()
{
    // The view may outlive this model by a moment while the cover closes.
    ScannerActions actions;
    actions.onFound = [self = QPointer(this)](const QString &text) {
        return self && self->scanFound(text);
    };
    actions.onFailure = [self = QPointer(this)](const QString &message) {
        if (self)
            self->scanFailed(message);
    };
    return actions;
}

// Both act only while the cover is up: a frame decoded just before the user left must not add
// an account behind the sheet or the main screen.
bool ScreenModel::scanFound(const QString &text)
{
    if (!scanning_)
        return false;
    if (!addLinkIn(text)) {
        // Scanning goes on, but the user should know the code was seen.
        if (text.contains(Totp::LinkScheme, Qt::CaseSensitive))
            setScanNotice(tr("That is not a VarnokOrbiT QR code or setup key."));
        return false;
    }
    setScanning(false);
    clearError();
    return true;
}

bool ScreenModel::addLinkIn(const QString &text)
{
    const qsizetype start = text.indexOf(Totp::LinkScheme, 0, Qt::CaseSensitive);
    if (start < 0)
        return false;
    // The parser trims white space and line breaks itself.
    const auto account = Totp::parse(text.sliced(start));
    if (!account)
        return false;
    if (store_)
        store_->add(*account);
    return true;
}

void ScreenModel::setScanNotice(const QString &notice)
{
    if (scanNotice_ == notice)
        return;
    scanNotice_ = notice;
    emit scanNoticeChanged();
}

void ScreenModel::scanFailed(const QString &message)
{
    if (!scanning_)
        return;
    setError(message);
    setScanning(false);
}

void ScreenModel::closeScanner()
{
    setScanning(false);
}

void ScreenModel::switchToSetupKey()
{
    setScanning(false);
    setTyping(true);
}
