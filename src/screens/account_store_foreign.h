#pragma once

#include "account_store.h"

#include <QtQml/qqml.h>

// The store knows nothing of QML; the screens name its type so components can require it.
struct AccountStoreForeign {
    Q_GADGET
    QML_FOREIGN(AccountStore)
    QML_NAMED_ELEMENT(AccountStore)
    QML_UNCREATABLE("The app creates the one account store.")
};
