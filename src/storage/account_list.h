#pragma once

#include "totp.h"

#include <QHash>
#include <QList>

namespace AccountList {

// Where `account` goes in `accounts`: the index of the first entry with exactly the same
// secret (the entry takes its label and issuer, keeps its id and place), or -1 (appended).
qsizetype indexOfSecret(const QList<Totp::Account> &accounts, const QString &secret);

// `first`, then each of `later` merged in the way enrolment merges: a known secret updates
// that entry's label and issuer, a new one is appended. An entry of `later` merged into one
// of `first` goes on under that entry's id; `renamedIds`, when given, gets old id -> new id.
QList<Totp::Account> merged(QList<Totp::Account> first, const QList<Totp::Account> &later,
                            QHash<QString, QString> *renamedIds = nullptr);

// `ours` is `base` with this run's changes; `stored` is what another program has stored since
// `base` was read. The result is `stored` with this run's changes made again: an account
// removed here goes, an account added or edited here goes in, and the rest is as stored (so
// an account deleted elsewhere stays deleted unless it was edited here). Ids as merged().
QList<Totp::Account> rebased(const QList<Totp::Account> &base, QList<Totp::Account> stored,
                             const QList<Totp::Account> &ours,
                             QHash<QString, QString> *renamedIds = nullptr);

} // namespace AccountList
