#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>

// One running instance per user session. The first process takes a lock file and listens on
// a user-only socket in the runtime folder; a later one hands its links to it and exits, so
// only one process ever writes the secure item store.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(const QString &runtimeFolder, QObject *parent = nullptr);

    // True when this process is now the one instance. Needs no application object, so a
    // launch that only forwards never connects to the display.
    bool claim();
    // The one instance: accept later launches. Their links are held until delivery starts.
    bool listen();
    // From now on offered links come out as linkOffered, those held first.
    void startDelivering();
    // Another instance runs: hand it the links, waiting briefly for it to listen.
    bool forward(const QStringList &links);

signals:
    void linkOffered(const QString &link);
    void contacted(); // a later launch reached this instance

private:
    void offer(const QString &link);

    QString socketPath_;
    bool delivering_ = false;
    QStringList held_;
    QLockFile lock_;
    QLocalServer server_;
};
