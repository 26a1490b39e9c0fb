#pragma once

#include "secure_item_store.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>

// An in-memory secure item store for tests. It behaves like a healthy store unless a status
// is scripted for the next call of an operation, and records every call. The state is shared,
// so a test keeps a view of it after handing the store to the code under test.
class MemoryItemStore final : public SecureItemStore {
public:
    struct State {
        QMap<QString, QByteArray> items;
        // Statuses for the next calls of each operation, taken from the front. A scripted
        // failure changes nothing; a scripted 0 (or an empty script) behaves normally.
        QList<int> copyScript, updateScript, addScript;
        // "copy <service>", "update <service>", "add <service>", in call order.
        QStringList calls;
        // Runs at the start of every update: lets a test act while a write is under way.
        std::function<void()> duringUpdate;
    };

    explicit MemoryItemStore(std::shared_ptr<State> state)
        : state_(std::move(state))
    {
    }

    Copy copyMatching(const QString &service) override;
    int update(const QString &service, const QByteArray &data) override;
    int add(const QString &service, const QByteArray &data) override;

private:
    std::shared_ptr<State> state_;
};
