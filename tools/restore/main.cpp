// Writes a backed-up account list back into the Secret Service, the way the app stores it:
//   varnok-restore-accounts < accounts.json
// The file must read as a list of accounts; a damaged one is refused, so a bad backup never
// replaces a good list. Run it with the app closed: the running app would not see the change
// and would write its own list over it on the next edit.
#include "account_store.h"
#include "secret_service_item_store.h"
#include "stored_list_calls.h"
#include "wipe.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    const QCoreApplication app(argc, argv);
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        std::fputs("varnok-restore-accounts: cannot read standard input\n", stderr);
        return 2;
    }
    QByteArray json = input.readAll();
    const auto accounts = Totp::decodeAccounts(json);
    if (!accounts) {
        std::fputs("varnok-restore-accounts: the input is not a list of accounts; nothing "
                   "was changed\n",
                   stderr);
        return 1;
    }
    SecretServiceItemStore items;
    int status = StoredListCalls::write(items, AccountStore::Service, json);
    // A password manager with its database closed: let it open (or make) one, then write.
    if (status == SecureItemStore::NoDefaultCollection &&
        items.openDefaultCollection() == SecureItemStore::Success)
        status = StoredListCalls::write(items, AccountStore::Service, json);
    Totp::wipe(json);
    if (status != SecureItemStore::Success) {
        std::fprintf(stderr, "varnok-restore-accounts: the keyring refused the list (status %d)\n",
                     status);
        return 1;
    }
    std::printf("varnok-restore-accounts: %lld accounts restored\n",
                static_cast<long long>(accounts->size()));
    return 0;
}
