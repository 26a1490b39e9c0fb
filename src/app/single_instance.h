#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <utility>

#include "instance_host.h"
#include "link_rate_limit.h"

// One running instance per user session. The first process takes a lock file and listens on
// a user-only socket in the runtime folder; a later one hands its links to it and exits, so
// only one process ever writes the secure item store.
class SingleInstance : public QObject, public InstanceHost {
    Q_OBJECT

public:
    // The clock times the limit on links from other programs, which a test drives itself. Those
    // refused are told on stderr by their count, once for each stretch of refusals.
    explicit SingleInstance(const QString &runtimeFolder, QObject *parent = nullptr,
                            LinkRateLimit::Clock clock = LinkRateLimit::steadyNow);
    ~SingleInstance() override;

    // True when this process is now the one instance. Needs no application object, so a
    // launch that only forwards never connects to the display.
    bool claim();
    void setLinks(QStringList links) { links_ = std::move(links); }
    QStringList takeLinks() override;
    bool listen() override;
    void startDelivering(std::function<void(const QString &)> onLink,
                         std::function<void(const QString &token)> onContact) override;
    // Another instance runs: hand it the links and this launch's activation token, waiting
    // briefly for it to listen.
    bool forward(const QStringList &links, const QString &activationToken = {});

    // Later launches served at once; more are turned away until one ends.
    static constexpr int MaxConnections = 4;

private:
    void accept();
    void offer(const QString &link);
    void contact(const QString &activationToken);
    void reportRefused();

    QString socketPath_;
    std::function<void(const QString &)> onLink_;
    std::function<void(const QString &)> onContact_;
    QStringList links_;
    QStringList held_;
    int connections_ = 0;
    LinkRateLimit limit_;
    // Runs through a stretch of refused links, so that the stretch is told once, at its end.
    QTimer refusedReport_;
    QLockFile lock_;
    QLocalServer server_;
};
