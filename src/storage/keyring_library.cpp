#include "secret_service_item_store.h"

#include <QtGlobal>

// The one entry point of the window's keyring library: the caller owns the store and keeps the
// library loaded while it lives.
extern "C" Q_DECL_EXPORT SecureItemStore *varnokMakeItemStore()
{
    return new SecretServiceItemStore;
}
