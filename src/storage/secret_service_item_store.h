#pragma once

#include "secure_item_store.h"

// The Linux secure item store: the Secret Service (gnome-keyring, KWallet, ...) through
// libsecret. Items live in the default collection under the schema "varnok.authenticator"
// with one attribute, "service". Calls block until the service answers, which includes any
// unlock prompt; on the application's thread they wait without freezing it (off_thread_call.h).
class SecretServiceItemStore final : public SecureItemStore {
public:
    Copy copyMatching(const QString &service) override;
    int update(const QString &service, const QByteArray &data) override;
    int add(const QString &service, const QByteArray &data) override;
};
