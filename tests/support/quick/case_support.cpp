/*
 * Builds account stores over in-memory items for QML tests, as children of the singleton that
 * makes them. A store whose first read is held back is paired in waiting_ with its jobs object
 * until answerRead() finishes that read.
 */
#include "case_support.h"

#include <QGuiApplication>

#include "memory_item_store.h"
#include "stored_accounts.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>

bool CaseSupport::settle(const QQuickItem *item) const
{
    // An item outside a window gives false at once, without waiting.
    return item->window() != nullptr && QQuickTest::qWaitForPolish(item->window());
}

namespace {

QList<Totp::Account> accountsOf(const QVariantList &accounts)
{
    QList<Totp::Account> list;
    for (const QVariant &entry : accounts) {
        const QVariantMap map = entry.toMap();
        // A missing key becomes an empty string.
        list.append({map.value("id").toString(), map.value("issuer").toString(),
                     map.value("label").toString(), map.value("secret").toString()});
    }
    return list;
}

} // namespace

AccountStore *CaseSupport::makeStore(const QVariantList &accounts)
{
    auto *store = new AccountStore(
        std::make_unique<MemoryItemStore>(itemsHolding(accountsOf(accounts))), this);
    store->finishWrites(); // the read at start
    QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
    return store;
}

AccountStore *CaseSupport::makeOpeningStore(const QVariantList &accounts)
{
    auto jobs = std::make_unique<ManualItemStoreJobs>(
        std::make_unique<MemoryItemStore>(itemsHolding(accountsOf(accounts))));
    // Taken before the move below empties `jobs`; the pointer does not own.
    ManualItemStoreJobs *held = jobs.get();
    auto *store = new AccountStore(std::move(jobs), this);
    QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
    waiting_.insert(store, held);
    return store;
}

void CaseSupport::setRightToLeft(bool rightToLeft)
{
    // Application-wide, so it outlasts a test that does not set it back.
    QGuiApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

void CaseSupport::answerRead(AccountStore *store)
{
    // take() drops the entry, so a second call, or a store from makeStore(), does nothing.
    if (ManualItemStoreJobs *jobs = waiting_.take(store))
        jobs->finish();
}
