#pragma once

#include "secure_item_store.h"

#include <memory>

// The platform's item store from the keyring library beside this one, which is loaded on the
// first call and stays loaded. Null when the library or its entry point cannot be found.
std::unique_ptr<SecureItemStore> loadKeyringStore();
