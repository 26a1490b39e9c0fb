#pragma once

#include "totp.h"

#include <QObject>
#include <QtQml/qqml.h>

// An account, or absent, as QML sees one: a copy taken when it was set, not a reference into
// the list.
class AccountValue {
    Q_GADGET
    QML_VALUE_TYPE(accountValue)
    Q_PROPERTY(bool present READ isPresent CONSTANT)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString issuer READ issuer CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)

public:
    AccountValue() = default;
    explicit AccountValue(std::optional<Totp::Account> account)
        : account_(std::move(account))
    {
    }

    bool isPresent() const { return account_.has_value(); }
    QString id() const { return account_ ? account_->id : QString(); }
    QString issuer() const { return account_ ? account_->issuer : QString(); }
    QString label() const { return account_ ? account_->label : QString(); }
    const std::optional<Totp::Account> &account() const { return account_; }

    friend bool operator==(const AccountValue &a, const AccountValue &b)
    {
        return a.account_ == b.account_;
    }

private:
    std::optional<Totp::Account> account_;
};
