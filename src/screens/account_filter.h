#pragma once

#include "find_query.h"

#include <QHash>
#include <QSortFilterProxyModel>

// The accounts that the find field lets through, in their stored order. Works on any list
// model with the account store's roles; with an empty query every account passes.
class AccountFilter final : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit AccountFilter(QObject *parent = nullptr);

    QString query() const { return query_; }
    void setQuery(const QString &typed);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    // An account's folded text, kept by id and made again when its issuer or name changes:
    // folding every account on every keystroke would cost more than the search itself.
    struct Folded {
        QString issuer;
        QString label;
        QString text;
    };
    const QString &foldedAccount(const QModelIndex &index) const;

    QString query_;
    FindQuery words_;
    mutable QHash<QString, Folded> folded_;
};
