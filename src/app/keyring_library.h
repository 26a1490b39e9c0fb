#pragma once

#include "secure_item_store.h"

#include <QByteArray>

#include <memory>

// The platform's item store from the app's keyring library in `folder`, which is loaded on the
// first call and stays loaded. Null when the library or its entry point cannot be found.
std::unique_ptr<SecureItemStore> loadKeyringStore(const QByteArray &folder);
