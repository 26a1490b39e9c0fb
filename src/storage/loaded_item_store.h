#pragma once

#include "secure_item_store.h"

#include <functional>
#include <memory>
#include <mutex>

// A store made on first use, by the thread that first uses it: the window reads its accounts on
// a thread of its own, so the libraries behind the platform's store load there too, not on the
// thread that draws the first frame. Without a store, every call answers Unavailable.
class LoadedItemStore final : public SecureItemStore {
public:
    using Maker = std::function<std::unique_ptr<SecureItemStore>()>;

    explicit LoadedItemStore(Maker make);

    Copy copyMatching(const QString &service) override;
    Copy peek(const QString &service, const QByteArray &unlessVersion) override;
    int update(const QString &service, const QByteArray &data) override;
    int add(const QString &service, const QByteArray &data) override;
    int openDefaultCollection() override;

private:
    SecureItemStore *items();

    Maker make_;
    std::once_flag made_;
    std::unique_ptr<SecureItemStore> items_;
};
