#pragma once

#include <QByteArray>
#include <QString>

// The platform's secure item store: one opaque data blob per service name, kept in the
// provider's default collection. Statuses follow the keychain convention the stored data was
// designed around, so "no item" is told apart from every other failure.
//
// "No item" is a promise that writing the item replaces nothing the user has: a provider may
// hide the items of a locked collection (KeePassXC does), so it is given only for a search of
// the default collection made while that collection was unlocked.
class SecureItemStore {
public:
    static constexpr int Success = 0;
    static constexpr int ItemNotFound = -25300;
    static constexpr int Unavailable = -25291;         // no secure store on this session
    static constexpr int NoDefaultCollection = -25307; // none made yet, or its database closed
    static constexpr int Locked = -25308;              // stays locked: the unlock was refused
    static constexpr int Failed = -26276;              // any other error
    static constexpr int Unchanged = 1;                // peek(): still the version given

    struct Copy {
        int status;
        QByteArray data;
        // The item's identity and time of its last change, as far as peek() found them.
        QByteArray version = {};
    };

    virtual ~SecureItemStore() = default;
    // Success with the data, ItemNotFound when there is surely no item, or another status.
    // May ask the user to unlock the default collection; never creates one.
    virtual Copy copyMatching(const QString &service) = 0;
    // As copyMatching, but never asks the user anything: what would need a prompt answers
    // Locked. When the item's version is still `unlessVersion`, answers Unchanged without
    // reading the secret. For following changes made by other programs.
    virtual Copy peek(const QString &service, const QByteArray &unlessVersion = {}) = 0;
    // Replaces the data of an existing item; ItemNotFound (surely none) as copyMatching.
    virtual int update(const QString &service, const QByteArray &data) = 0;
    // Stores a new item in the default collection, replacing one of the same service.
    virtual int add(const QString &service, const QByteArray &data) = 0;
    // Makes the default collection, or has the provider open it, through the provider's own
    // prompt: Success once it exists unlocked, Locked when the user refused.
    virtual int openDefaultCollection() = 0;
};
