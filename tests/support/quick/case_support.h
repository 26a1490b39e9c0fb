#pragma once

#include "account_store.h"
#include "manual_item_store_jobs.h"

#include <QHash>

#include <QObject>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqml.h>

// What the shared test cases cannot do in QML. One per engine: each test file's stores go
// with it.
class CaseSupport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Layouts place their children when the window polishes, which the tests wait for before
    // they measure or click. False when the window is still not polished after 5 s.
    Q_INVOKABLE bool settle(const QQuickItem *item) const;
    // A store over in-memory items holding `accounts`, each with id, issuer, label and secret.
    // It lives as long as this engine.
    Q_INVOKABLE AccountStore *makeStore(const QVariantList &accounts);
    // The same, with its read at start left waiting (a provider's unlock prompt) until
    // answerRead().
    Q_INVOKABLE AccountStore *makeOpeningStore(const QVariantList &accounts);
    Q_INVOKABLE void answerRead(AccountStore *store);
    // The application's layout direction, as a right-to-left translation sets it.
    Q_INVOKABLE void setRightToLeft(bool rightToLeft);

private:
    QHash<AccountStore *, ManualItemStoreJobs *> waiting_;
};
