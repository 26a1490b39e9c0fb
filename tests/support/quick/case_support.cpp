#include "case_support.h"

#include "memory_item_store.h"
#include "stored_accounts.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQuickTest/quicktest.h>

bool CaseSupport::settle(const QQuickItem *item) const
{
    return item->window() != nullptr && QQuickTest::qWaitForPolish(item->window());
}

AccountStore *CaseSupport::makeStore(const QVariantList &accounts)
{
    QList<Totp::Account> list;
    for (const QVariant &entry : accounts) {
        const QVariantMap map = entry.toMap();
        list.append({map.value("id").toString(), map.value("issuer").toString(),
                     map.value("label").toString(), map.value("secret").toString()});
    }
    auto *store = new AccountStore(std::make_unique<MemoryItemStore>(itemsHolding(list)), this);
    store->finishWrites(); // the read at start
    QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
    return store;
}
