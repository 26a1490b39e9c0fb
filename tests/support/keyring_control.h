#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Drives the private keyring session that the CTest fixture "keyring" starts (scripts/keyring),
// found through VARNOK_KEYRING_SCRIPT and VARNOK_KEYRING_DIR. Reads and writes here bypass the
// code under test, so they serve as an independent view of what is stored.
namespace KeyringControl {

bool available();     // the fixture's environment is set and the service answers
bool lock();          // lock the default collection
bool unlock();        // restart the keyring daemon unlocked with the same password
bool stopService();   // stop the keyring daemon; the bus stays
bool pauseService();  // SIGSTOP the keyring daemon: calls to it wait until resumed
bool resumeService(); // SIGCONT the keyring daemon
bool clearAll();      // delete every item of the schema "varnok.authenticator"
std::optional<QByteArray> read(const QString &service);     // the data stored for a service
bool write(const QString &service, const QByteArray &data); // plant an item of our schema
QStringList services(); // the service attribute of every item of our schema

} // namespace KeyringControl
