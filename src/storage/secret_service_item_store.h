#pragma once

#include "secure_item_store.h"

// The Linux secure item store: the Secret Service (gnome-keyring, KWallet, ...) through
// libsecret. Items live in the default collection under the schema "varnok.authenticator"
// with one attribute, "service". Calls block until the service answers, which includes any
// unlock prompt the user takes their time over: make them away from the application's thread.
class SecretServiceItemStore final : public SecureItemStore {
public:
    Copy copyMatching(const QString &service) override;
    Copy peek(const QString &service, const QByteArray &unlessVersion) override;
    int update(const QString &service, const QByteArray &data) override;
    int add(const QString &service, const QByteArray &data) override;
    int openDefaultCollection() override;
};
