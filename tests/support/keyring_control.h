#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QProcess;

// Drives the private Secret Service session that a CTest fixture starts: "keyring"
// (scripts/keyring, gnome-keyring) or "keepassxc" (scripts/keepassxc), found through
// VARNOK_KEYRING_SCRIPT and VARNOK_KEYRING_DIR. Reads and writes here bypass the code under
// test, so they serve as an independent view of what is stored.
namespace KeyringControl {

// A script command left running while this thread blocks in a store call that waits on the
// provider's prompt. Stopped, if still running, when destroyed.
class Background {
public:
    explicit Background(const QString &command);
    Background(Background &&) noexcept;
    Background &operator=(Background &&) noexcept;
    ~Background();
    bool finish(); // waits for the command; true when it succeeded

private:
    std::unique_ptr<QProcess> process_;
};

QString provider();         // VARNOK_PROVIDER: "keyring" (gnome-keyring) or "keepassxc"
bool available();           // the fixture's environment is set and the service answers
bool lock();                // lock the default collection
bool unlock();              // restart the service with the default collection unlocked
Background answerPrompt();  // wait for the unlock dialog and type the password into it
Background dismissPrompt(); // wait for the provider's dialog and cancel it
bool promptShowing();       // KeePassXC only: its unlock dialog shows now
bool closeDatabase();       // KeePassXC only: no database open, so no collections at all
bool stopService();         // stop the Secret Service; the bus stays
bool pauseService();        // SIGSTOP the service: calls to it wait until resumed
bool resumeService();       // SIGCONT the service
bool clearAll();            // delete every item of the schema "varnok.authenticator"
std::optional<QByteArray> read(const QString &service);     // the data stored for a service
bool write(const QString &service, const QByteArray &data); // plant an item, as text, unprompted
QStringList services(); // the service attribute of every item of our schema

} // namespace KeyringControl
