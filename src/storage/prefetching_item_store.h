#pragma once

#include "secure_item_store.h"

#include <future>
#include <memory>

// Starts reading one item the moment it is made, on a thread of its own, so that the read
// overlaps whatever the caller does next (the window's start-up). The first read of that item
// takes the result; every other call goes straight to the store beneath.
class PrefetchingItemStore final : public SecureItemStore {
public:
    PrefetchingItemStore(std::unique_ptr<SecureItemStore> items, const QString &service);
    ~PrefetchingItemStore() override;

    Copy copyMatching(const QString &service) override;
    Copy peek(const QString &service, const QByteArray &unlessVersion) override;
    int update(const QString &service, const QByteArray &data) override;
    int add(const QString &service, const QByteArray &data) override;
    int openDefaultCollection() override;

private:
    std::unique_ptr<SecureItemStore> items_;
    QString service_;
    std::future<Copy> prefetch_;
};
