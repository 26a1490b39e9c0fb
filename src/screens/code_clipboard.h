#pragma once

#include <QMimeData>
#include <QPointer>
#include <QString>

// The codes a screen puts on the system clipboard, and their removal once they are of no use.
// A code is taken off only while the clipboard still holds that very copy: whatever anyone
// copied since, in this app or another, stays.
class CodeClipboard {
public:
    CodeClipboard() = default;
    CodeClipboard(const CodeClipboard &) = delete;
    CodeClipboard &operator=(const CodeClipboard &) = delete;
    // The screen is going, and the app with it: its code goes first.
    ~CodeClipboard();

    // Puts `code` on the clipboard, marked as secret so that clipboard managers keep it out of
    // their history; gives the number of this copy, for forget().
    quint64 copy(const QString &code);
    // Takes copy `which` off the clipboard if the clipboard still holds it and it is the last.
    void forget(quint64 which);

private:
    // Gone when the clipboard drops it: the platform deletes what it no longer holds.
    QPointer<QMimeData> copied_;
    quint64 copies_ = 0;
};
