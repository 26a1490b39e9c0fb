/*
 * Parses the link and adds an account only when parsing succeeds.
 */
#include "opened_link.h"

#include "account_store.h"
#include "totp.h"

void handleOpenedLink(AccountStore &store, const QString &link)
{
    if (const auto account = Totp::parse(link))
        store.add(*account);
}
