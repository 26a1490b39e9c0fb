#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

// One call to the desktop portal that answers through a Request object: the answer is listened
// for before the call is made, taken only from the portal that took the call, and waited for at
// most `timeout`. Exactly one of answered() or failed() follows start(), never from within it.
class PortalRequest : public QObject {
    Q_OBJECT

public:
    static const QString Service;
    static const QString DesktopPath;
    // Asked not to show a dialog, a portal answers at once; one that asks the user gets this
    // long for the answer.
    static constexpr int AnswerTimeout = 30'000;

    explicit PortalRequest(QDBusConnection bus, QObject *parent = nullptr);
    ~PortalRequest() override;

    // Calls `method` of `interface` with `arguments` and then `options`, to which a fresh
    // handle_token is added.
    void start(const QString &interface, const QString &method, const QVariantList &arguments,
               QVariantMap options, int timeout = AnswerTimeout);

    // A fresh token, unique enough within this connection, for handles the portal makes.
    static QString newToken();
    // The object the portal makes for `token` of this connection: kind "request" or "session".
    static QString handlePath(const QDBusConnection &bus, const QString &kind,
                              const QString &token);
    // A portal's results dictionary as sent, or an empty map for anything else.
    static QVariantMap results(const QVariant &argument);

signals:
    // The portal's response code (0 done, 1 cancelled by the user, 2 otherwise ended) and
    // results.
    void answered(uint response, const QVariantMap &results);
    // The call was refused or never answered.
    void failed();

private slots:
    void responded(const QDBusMessage &message);

private:
    void subscribe(const QString &path);
    void unsubscribe();
    void finish();

    QDBusConnection bus_;
    // The request in progress: the object the answer comes from and who may send it.
    QString requestPath_;
    QString portal_;
    bool waiting_ = false;
    QTimer timeout_;
    // Responses seen before the call's reply names the portal's sender.
    QList<QDBusMessage> early_;
};
