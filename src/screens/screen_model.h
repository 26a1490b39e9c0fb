#pragma once

#include "account_filter.h"
#include "account_store.h"
#include "account_value.h"
#include "code_clipboard.h"
#include "scanner_actions.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqml.h>

#include <functional>

// The main screen's state and actions. The cover, the sheets and the dialog own nothing: they
// show these fields and act through these actions. Dismissing a presentation writes false (or
// absent) into its field through the binding, and nothing else.
class ScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AccountStore *store READ store WRITE setStore NOTIFY storeChanged REQUIRED FINAL)
    Q_PROPERTY(double now READ now NOTIFY nowChanged FINAL)
    Q_PROPERTY(
        QString accountName READ accountName WRITE setAccountName NOTIFY accountNameChanged FINAL)
    Q_PROPERTY(QString setupKey READ setupKey WRITE setSetupKey NOTIFY setupKeyChanged FINAL)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged FINAL)
    Q_PROPERTY(bool scanning READ scanning WRITE setScanning NOTIFY scanningChanged FINAL)
    Q_PROPERTY(bool typing READ typing WRITE setTyping NOTIFY typingChanged FINAL)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged FINAL)
    Q_PROPERTY(AccountValue editing READ editing NOTIFY editingChanged FINAL)
    // The edit sheet's shown-flag: writing false sets `editing` to absent.
    Q_PROPERTY(bool editorShown READ editorShown WRITE setEditorShown NOTIFY editingChanged FINAL)
    Q_PROPERTY(QString editName READ editName WRITE setEditName NOTIFY editNameChanged FINAL)
    Q_PROPERTY(AccountValue pendingDelete READ pendingDelete NOTIFY pendingDeleteChanged FINAL)
    // The removal dialog's shown-flag: writing false sets `pendingDelete` to absent; writing
    // true changes nothing.
    Q_PROPERTY(
        bool removalShown READ removalShown WRITE setRemovalShown NOTIFY pendingDeleteChanged FINAL)
    // The platform's Paste keys (Ctrl+V, Shift+Insert, ...), for the main screen's shortcut.
    Q_PROPERTY(QVariantList pasteKeys READ pasteKeys CONSTANT FINAL)
    // The platform's Find keys (Ctrl+F, ...), which open the find field, and its Quit keys.
    Q_PROPERTY(QVariantList findKeys READ findKeys CONSTANT FINAL)
    Q_PROPERTY(QVariantList quitKeys READ quitKeys CONSTANT FINAL)
    // Why the last code the scanner read was refused, shown under its hint; empty when none.
    Q_PROPERTY(QString scanNotice READ scanNotice NOTIFY scanNoticeChanged FINAL)
    // What the scanner cover hands its camera view: `scanFound` and `scanFailed`.
    Q_PROPERTY(ScannerActions scannerActions READ scannerActions CONSTANT FINAL)
    // The find field over the list: whether it is open, what it holds, the accounts it lets
    // through (all of them while it is closed) and what a screen reader says of their number.
    Q_PROPERTY(bool finding READ finding NOTIFY findingChanged FINAL)
    Q_PROPERTY(QString findText READ findText WRITE setFindText NOTIFY findTextChanged FINAL)
    Q_PROPERTY(QAbstractItemModel *shownAccounts READ shownAccounts CONSTANT FINAL)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY shownCountChanged FINAL)
    Q_PROPERTY(QString findSummary READ findSummary NOTIFY findSummaryChanged FINAL)
    // The store's read at start has taken long enough to say so. A read that answers within
    // the first moments shows no word of it: the list simply appears.
    Q_PROPERTY(bool waitingShown READ waitingShown NOTIFY waitingShownChanged FINAL)

public:
    using Clock = std::function<double()>; // seconds since 1970, UTC
    using Scheduler = std::function<void(int milliseconds, std::function<void()> task)>;

    static constexpr int TickMilliseconds = 1000;
    static constexpr int CopiedMilliseconds = 1400;
    static constexpr int WaitingGraceMilliseconds = 400;

    explicit ScreenModel(QObject *parent = nullptr);
    // For tests: a clock and a way of running delayed work that they control.
    ScreenModel(AccountStore *store, Clock clock, Scheduler scheduler, QObject *parent = nullptr);

    AccountStore *store() const { return store_; }
    void setStore(AccountStore *store);
    double now() const { return now_; }
    QString accountName() const { return accountName_; }
    void setAccountName(const QString &text);
    QString setupKey() const { return setupKey_; }
    void setSetupKey(const QString &text);
    QString error() const { return error_; }
    bool scanning() const { return scanning_; }
    void setScanning(bool shown);
    bool typing() const { return typing_; }
    void setTyping(bool shown);
    bool copied() const { return copied_; }
    QString scanNotice() const { return scanNotice_; }
    AccountValue editing() const { return editing_; }
    bool editorShown() const { return editing_.isPresent(); }
    void setEditorShown(bool shown);
    QString editName() const { return editName_; }
    void setEditName(const QString &text);
    AccountValue pendingDelete() const { return pendingDelete_; }
    bool removalShown() const { return pendingDelete_.isPresent(); }
    void setRemovalShown(bool shown);
    const QTimer &timer() const { return timer_; }
    ScannerActions scannerActions();
    bool finding() const { return finding_; }
    QString findText() const { return findText_; }
    void setFindText(const QString &text);
    QAbstractItemModel *shownAccounts() { return &shown_; }
    int shownCount() const { return shownCount_; }
    QString findSummary() const;
    bool waitingShown() const { return waitingShown_; }

    // Run by the main screen.
    Q_INVOKABLE void tick(double instant);
    void copyCode(const Totp::Account &account);
    void startEditing(const Totp::Account &account);
    void askToRemove(const Totp::Account &account);
    // The same for a card, which knows its account by id.
    Q_INVOKABLE void copyCode(const QString &id);
    Q_INVOKABLE void startEditing(const QString &id);
    Q_INVOKABLE void askToRemove(const QString &id);
    Q_INVOKABLE void openScanner();
    Q_INVOKABLE void openSetupKeyEntry();

    // Readies what the scanner cover needs before it is made: the app loads the camera's
    // library here. False when that cannot be done; the cover then stays closed and the
    // camera's message shows. Without one, the camera is taken to be linked in.
    using ScannerPreparation = std::function<bool()>;
    static void setScannerPreparation(ScannerPreparation prepare);

    // Run by the scanner cover: a code seen by the camera (true when it was taken as an
    // account), a camera that cannot be used, and the cover's two buttons.
    bool scanFound(const QString &text);
    Q_INVOKABLE void scanFailed(const QString &message);
    Q_INVOKABLE void closeScanner();
    Q_INVOKABLE void switchToSetupKey();

    // Run by the main screen: Ctrl+V (the platform's Paste) and a drop on the window. A link
    // in text, or a QR code of one in a picture, is added as a scanned one is; anything else
    // is refused in `error`.
    static QVariantList pasteKeys();
    static QVariantList findKeys();
    static QVariantList quitKeys();
    // Ends the app as closing its window does: writes still under way finish first.
    Q_INVOKABLE static void quit();
    Q_INVOKABLE void paste();
    Q_INVOKABLE void drop(const QList<QUrl> &urls, const QString &text);
    void takeText(const QString &text);
    void takeImage(const QImage &image);

    // Run by the main screen's keys. Typing a character that can be shown, without Ctrl, Alt
    // or Meta, opens the find field with it, or adds it to what the field holds; false when
    // the key is not for finding. Ctrl+F opens the field as it is.
    Q_INVOKABLE bool typeToFind(const QString &text, int modifiers);
    Q_INVOKABLE void openFind();
    Q_INVOKABLE void closeFind();
    // Backspace in the field: closes it when it is empty already; false when it is not.
    Q_INVOKABLE bool closeFindIfEmpty();
    // Return in the field copies the code of the first account shown.
    Q_INVOKABLE void copyFirstShown();
    // Where the account is in the whole list, or -1.
    Q_INVOKABLE int rowOf(const QString &id) const;

    // Run by the add-account sheet.
    Q_INVOKABLE void addFromEntry();
    Q_INVOKABLE void closeSetupKeyEntry();
    // Run by the edit sheet, for the account it shows.
    Q_INVOKABLE void saveName();
    Q_INVOKABLE void removeFromEditor();
    Q_INVOKABLE void closeEditor();
    // Run by the removal dialog.
    Q_INVOKABLE void confirmRemove();
    Q_INVOKABLE void cancelRemove();

signals:
    void waitingShownChanged();
    void storeChanged();
    void nowChanged();
    void accountNameChanged();
    void setupKeyChanged();
    void errorChanged();
    void scanningChanged();
    void typingChanged();
    void copiedChanged();
    void editingChanged();
    void editNameChanged();
    void pendingDeleteChanged();
    void scanNoticeChanged();
    void findingChanged();
    void findTextChanged();
    void shownCountChanged();
    void findSummaryChanged();
    // An account was added or updated by an add, at this row of the whole list: the screen
    // brings it into view.
    void accountAdded(int row);

private:
    void setWaitingShown(bool shown);
    std::optional<Totp::Account> accountWithId(const QString &id) const;
    // Adds the link that `text` holds from its first "otpauth://" on; false when there is
    // none or it is refused.
    bool addLinkIn(const QString &text);
    bool onMainScreen() const;
    void takeImageFile(const QString &path);
    void setScanNotice(const QString &notice);
    void clearError();
    void showStorageFailure(const QString &message);
    void setError(const QString &message);
    void setCopied(bool copied);
    void setEditing(std::optional<Totp::Account> account);
    void setPendingDelete(std::optional<Totp::Account> account);
    void setFinding(bool finding);
    void forgetCopyAfter(quint64 copy);
    void shownChanged();

    QPointer<AccountStore> store_;
    Clock clock_;
    Scheduler scheduler_;
    QTimer timer_;
    double now_ = 0;
    QString accountName_;
    QString setupKey_;
    QString error_;
    bool waitingShown_ = false;
    QString storageFailure_; // the store's message last shown in error_
    QString scanNotice_;
    bool scanning_ = false;
    bool typing_ = false;
    bool copied_ = false;
    AccountValue editing_;
    QString editName_;
    AccountValue pendingDelete_;
    bool finding_ = false;
    QString findText_;
    AccountFilter shown_;
    int shownCount_ = 0;
    CodeClipboard clipboard_;
};
