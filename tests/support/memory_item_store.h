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
        QList<int> copyScript, updateScript, addScript, openScript;
        // As a provider keeps them: while locked (the user refusing every unlock prompt) all
        // calls answer Locked; with no default collection (a database closed) the items are
        // out of sight, and only openDefaultCollection brings them back.
        bool locked = false;
        bool hasDefaultCollection = true;
        // "copy <service>", "peek <service>", "update <service>", "add <service>", "open", in
        // call order, and the status each call gave.
        QStringList calls;
        QList<int> statuses;
        // Runs at the start of every call with its entry in `calls`; a status other than 0
        // fails that call without changing anything.
        std::function<int(const QString &call)> beforeCall;
    };

    explicit MemoryItemStore(std::shared_ptr<State> state)
        : state_(std::move(state))
    {
    }

    Copy copyMatching(const QString &service) override;
    Copy peek(const QString &service, const QByteArray &unlessVersion) override;
    int update(const QString &service, const QByteArray &data) override;
    int add(const QString &service, const QByteArray &data) override;
    int openDefaultCollection() override;

private:
    int enter(const QString &call, QList<int> &script);
    Copy read(const QString &call, const QString &service, QList<int> &script);
    int answer(int status);

    std::shared_ptr<State> state_;
};
