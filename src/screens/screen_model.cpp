/*
 * Holds the main screen's state and moves it between the account store, the clipboard and the
 * sheets. Setters go through assign(), so a signal goes out only on a real change. A timer
 * refreshes the instant that codes are worked out for, while delayed work goes through the
 * scheduler and checks that the model still lives. The edit and removal sheets are open exactly
 * while their account value is present, so clearing the value closes them.
 */
#include "screen_model.h"

#include <QDateTime>

#include <cmath>

namespace {

double systemNow()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// The task has no context object and runs even after its model is gone, so each caller captures a
// QPointer and tests it. A coarse timer may be 5% off, which is 1.5 s over a 30 s wait.
void runLater(int milliseconds, std::function<void()> task)
{
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, std::move(task));
}

// One function shared by all models, made on first use and returned by reference so that
// setScannerPreparation() can replace it.
ScreenModel::ScannerPreparation &scannerPreparation()
{
    static ScreenModel::ScannerPreparation prepare;
    return prepare;
}

// True only when the field changed. A binding that writes back the value it was just given
// therefore ends here instead of signalling again.
template <typename T> bool assign(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

ScreenModel::ScreenModel(QObject *parent)
    : ScreenModel(nullptr, systemNow, runLater, parent)
{
}

// The parameter is already moved from when now_ is set, so now_ must call the member; clock_ is
// declared before now_ in the class and is ready by then.
ScreenModel::ScreenModel(AccountStore *store, Clock clock, Scheduler scheduler, QObject *parent)
    : QObject(parent)
    , clock_(std::move(clock))
    , scheduler_(std::move(scheduler))
    , now_(clock_())
{
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&shown_, signal, this, &ScreenModel::shownChanged);
    connect(&shown_, &QAbstractItemModel::modelReset, this, &ScreenModel::shownChanged);
    connect(&shown_, &QAbstractItemModel::layoutChanged, this, &ScreenModel::shownChanged);
    setStore(store);
    timer_.setInterval(TickMilliseconds);
    timer_.setTimerType(Qt::PreciseTimer);
    // Each tick reads the clock instead of adding a second, so late timeouts do not add up.
    connect(&timer_, &QTimer::timeout, this, [this] { tick(clock_()); });
    timer_.start();
}

void ScreenModel::setStore(AccountStore *store)
{
    // A model made without a store passes null here, which equals the initial store_, so nothing
    // is connected until a store is set.
    if (store_ == store)
        return;
    // Without this, a store that was replaced but still lives would go on changing this screen's
    // messages and find field.
    if (store_)
        disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    shown_.setSourceModel(store_);
    shownChanged();
    if (store_) {
        // The store's failures are the user's to know: they go to the one message line, and
        // leave it once the store can write or read again. One raised before the screen
        // listened (a link given at start) is still in force, so it is shown now.
        connect(store_, &AccountStore::storageFailed, this, &ScreenModel::showStorageFailure);
        // Only the store's own message is taken down: if another error has replaced it on the line
        // since, that one stays.
        connect(store_, &AccountStore::storageRecovered, this, [this] {
            if (error_ == storageFailure_)
                setError({});
            storageFailure_.clear();
        });
        if (!store_->failure().isEmpty())
            showStorageFailure(store_->failure());
        // An account added (scanned, typed, opened) is shown whatever the find field held.
        connect(store_, &AccountStore::added, this, [this](const QString &id) {
            // The find field closes first, so the list is whole again when the screen is told
            // which row to bring into view.
            closeFind();
            emit accountAdded(rowOf(id));
        });
        connect(store_, &AccountStore::countChanged, this, [this] {
            if (store_->count() == 0)
                closeFind();
        });
        connect(store_, &AccountStore::openingChanged, this, [this] { setWaitingShown(false); });
        if (store_->opening()) {
            // A read that ends within 400 ms never shows the notice. The captured store is
            // compared with the current one, so a wait begun for a replaced store says nothing
            // about its successor.
            scheduler_(WaitingGraceMilliseconds, [self = QPointer(this), store = store_] {
                if (self && self->store_ == store && store->opening())
                    self->setWaitingShown(true);
            });
        }
    }
    if (!store_ || !store_->opening())
        setWaitingShown(false);
    emit storeChanged();
}

void ScreenModel::setWaitingShown(bool shown)
{
    if (assign(waitingShown_, shown))
        emit waitingShownChanged();
}

void ScreenModel::tick(double instant)
{
    if (assign(now_, instant))
        emit nowChanged();
}

void ScreenModel::copyCode(const Totp::Account &account)
{
    // The screen's `now`, not the clock: the code copied is the one on screen.
    const quint64 copy = clipboard_.copy(Totp::code(account.secret, now_));
    forgetCopyAfter(copy);
    setCopied(true);
    // Never cancelled: each copy hides the notice 1.4 s after itself.
    scheduler_(CopiedMilliseconds, [self = QPointer(this)] {
        if (self)
            self->setCopied(false);
    });
}

// The code is of no use once its period is over, and it is not left on the clipboard for
// whatever pastes next; never before "Copied" has gone, so a copy made at a period's last
// moment can still be pasted.
void ScreenModel::forgetCopyAfter(quint64 copy)
{
    // The period comes from now_, whose code was copied, but the wait is measured from the clock,
    // as now_ may lag by a tick. With now_ at 44.2 and the clock at 44.5, the period ends at 60
    // and the wait is 15500 ms; with 800 ms left it is raised to 1400. The upper bound of one
    // period matters if the clock was set back.
    const double periodEnd = (std::floor(now_ / double(Totp::Period)) + 1) * double(Totp::Period);
    const double left = std::ceil((periodEnd - clock_()) * 1000.0);
    const int delay =
        left > CopiedMilliseconds ? int(std::min(left, 1000.0 * Totp::Period)) : CopiedMilliseconds;
    scheduler_(delay, [self = QPointer(this), copy] {
        if (self)
            self->clipboard_.forget(copy);
    });
}

void ScreenModel::startEditing(const Totp::Account &account)
{
    // The name is filled in before the account is set, because setting the account opens the
    // sheet.
    setEditName(account.label);
    setEditing(account);
}

void ScreenModel::askToRemove(const Totp::Account &account)
{
    setPendingDelete(account);
}

void ScreenModel::copyCode(const QString &id)
{
    if (const auto account = accountWithId(id))
        copyCode(*account);
}

void ScreenModel::startEditing(const QString &id)
{
    if (const auto account = accountWithId(id))
        startEditing(*account);
}

void ScreenModel::askToRemove(const QString &id)
{
    if (const auto account = accountWithId(id))
        askToRemove(*account);
}

void ScreenModel::openScanner()
{
    // Clears the last refusal, so the cover does not open with a notice about an earlier scan.
    setScanNotice({});
    setScanning(true);
}

void ScreenModel::openSetupKeyEntry()
{
    setTyping(true);
}

void ScreenModel::addFromEntry()
{
    // The field may hold a whole link or a bare key, and the link is tried first. When neither
    // parses, the sheet stays open with both fields kept, so the user can correct them.
    auto account = Totp::parse(setupKey_);
    if (!account)
        account = Totp::parseSetupKey(accountName_, setupKey_, Totp::DefaultIssuer);
    if (!account) {
        setError(tr("That is not a VarnokOrbiT QR code or setup key."));
        return;
    }
    if (store_)
        store_->add(*account);
    setAccountName({});
    setSetupKey({});
    clearError();
    setTyping(false);
}

void ScreenModel::closeSetupKeyEntry()
{
    setTyping(false);
    clearError();
}

void ScreenModel::saveName()
{
    if (const auto &account = editing_.account(); account && store_)
        store_->rename(account->id, editName_);
    setEditing(std::nullopt);
}

void ScreenModel::removeFromEditor()
{
    // A copy, not a reference: the next call empties editing_, and the dialog still needs the
    // account.
    const auto account = editing_.account();
    setEditing(std::nullopt);
    setPendingDelete(account);
}

void ScreenModel::closeEditor()
{
    setEditing(std::nullopt);
}

void ScreenModel::confirmRemove()
{
    // The reference points into pendingDelete_, so that field is cleared only after the store has
    // used the id.
    if (const auto &account = pendingDelete_.account(); account && store_)
        store_->remove(account->id);
    setPendingDelete(std::nullopt);
}

void ScreenModel::cancelRemove()
{
    setPendingDelete(std::nullopt);
}

// A storage failure still in force outlives the actions that clear the message line: it
// leaves only when the store can write or read again.
void ScreenModel::clearError()
{
    setError(store_ ? store_->failure() : QString());
}

void ScreenModel::showStorageFailure(const QString &message)
{
    storageFailure_ = message;
    setError(message);
}

std::optional<Totp::Account> ScreenModel::accountWithId(const QString &id) const
{
    if (!store_)
        return std::nullopt;
    // Gives a copy, so the result does not depend on the store's list staying as it is.
    for (const Totp::Account &account : store_->accounts()) {
        if (account.id == id)
            return account;
    }
    return std::nullopt;
}

void ScreenModel::setAccountName(const QString &text)
{
    if (assign(accountName_, text))
        emit accountNameChanged();
}

void ScreenModel::setSetupKey(const QString &text)
{
    if (assign(setupKey_, text))
        emit setupKeyChanged();
}

void ScreenModel::setError(const QString &message)
{
    if (assign(error_, message))
        emit errorChanged();
}

void ScreenModel::setScannerPreparation(ScannerPreparation prepare)
{
    scannerPreparation() = std::move(prepare);
}

void ScreenModel::setScanning(bool shown)
{
    // Preparation runs only when the cover goes from closed to open. If it fails, scanning_ stays
    // false and only the message changes.
    if (shown && !scanning_ && scannerPreparation() && !scannerPreparation()()) {
        setError(ScannerController::cameraMessage());
        return;
    }
    if (assign(scanning_, shown))
        emit scanningChanged();
}

void ScreenModel::setTyping(bool shown)
{
    if (assign(typing_, shown))
        emit typingChanged();
}

void ScreenModel::setCopied(bool copied)
{
    if (assign(copied_, copied))
        emit copiedChanged();
}

void ScreenModel::setEditorShown(bool shown)
{
    // True is ignored, since opening the sheet takes an account, which startEditing() supplies.
    if (!shown)
        setEditing(std::nullopt);
}

void ScreenModel::setEditName(const QString &text)
{
    if (assign(editName_, text))
        emit editNameChanged();
}

void ScreenModel::setRemovalShown(bool shown)
{
    if (!shown)
        setPendingDelete(std::nullopt);
}

void ScreenModel::setEditing(std::optional<Totp::Account> account)
{
    // Accounts are compared whole, so setting an equal one, or absent twice, emits nothing.
    if (assign(editing_, AccountValue(std::move(account))))
        emit editingChanged();
}

void ScreenModel::setPendingDelete(std::optional<Totp::Account> account)
{
    if (assign(pendingDelete_, AccountValue(std::move(account))))
        emit pendingDeleteChanged();
}
