#pragma once

#include <QList>
#include <QString>

// What the user typed to find an account: words that must each appear in the account's issuer
// or name, in any order, with case and accents ignored ("orbit" finds "Örbit").
class FindQuery {
public:
    FindQuery() = default;
    explicit FindQuery(const QString &typed);

    bool isEmpty() const { return words_.isEmpty(); }
    const QList<QString> &words() const { return words_; }
    // True when every word is in `folded`, a text already passed through fold().
    bool matches(const QString &folded) const;

    // The form that both sides are compared in: decomposed, without accents, case-folded, and
    // with the few letters that do not decompose spelt in plain Latin ("ß" as "ss", "ø" as
    // "o"), so that a user on a plain keyboard finds them.
    static QString fold(const QString &text);
    // An account's issuer and name as one folded text; a word can never span the two.
    static QString foldAccount(const QString &issuer, const QString &label);

private:
    QList<QString> words_;
};
