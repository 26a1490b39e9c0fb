#pragma once

#include <QByteArray>
#include <QString>

// The platform's secure item store: one opaque data blob per service name. Statuses follow
// the keychain convention the stored data was designed around, so "no item" is told apart
// from every other failure.
class SecureItemStore {
public:
    static constexpr int Success = 0;
    static constexpr int ItemNotFound = -25300;
    static constexpr int Unavailable = -25291; // no secure store on this session
    static constexpr int Locked = -25308;      // the item exists but stays locked
    static constexpr int Failed = -26276;      // any other error

    struct Copy {
        int status;
        QByteArray data;
    };

    virtual ~SecureItemStore() = default;
    // Success with the data, ItemNotFound when there is no item, or another status.
    virtual Copy copyMatching(const QString &service) = 0;
    // Replaces the data of an existing item; ItemNotFound when there is none.
    virtual int update(const QString &service, const QByteArray &data) = 0;
    virtual int add(const QString &service, const QByteArray &data) = 0;
};
