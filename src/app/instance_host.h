#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the window side of the app needs from the single-instance launcher. A plain interface:
// the window code lives in a library loaded only by the one instance, so a launch that just
// forwards its links never pays for loading the GUI stack.
class InstanceHost {
public:
    virtual ~InstanceHost() = default;
    // The links this process was started with, once: the launcher has already wiped them from
    // its arguments, where every local user could read them.
    virtual QStringList takeLinks() = 0;
    // Accept later launches (needs the application object). Their links are held until
    // delivery starts.
    virtual bool listen() = 0;
    // From now on each offered link goes to onLink, those held first; onContact runs once for
    // each later launch that hands something over, with that launch's activation token if any.
    virtual void startDelivering(std::function<void(const QString &)> onLink,
                                 std::function<void(const QString &token)> onContact) = 0;
};

// The window side's entry point, resolved at run time from the UI library.
using RunInstance = int (*)(int argc, char **argv, InstanceHost &host);
inline constexpr const char *RunInstanceSymbol = "varnokRunInstance";
