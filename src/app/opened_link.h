#pragma once

#include <QString>

class AccountStore;

// A link opened into the app: an acceptable enrolment link becomes an account (merged by its
// secret); anything else is dropped without a word.
void handleOpenedLink(AccountStore &store, const QString &link);
