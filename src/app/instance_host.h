#pragma once

#include <QString>

#include <functional>

// What the window side of the app needs from the single-instance launcher. A plain interface:
// the window code lives in a library loaded only by the one instance, so a launch that just
// forwards its links never pays for loading the GUI stack.
class InstanceHost {
public:
    virtual ~InstanceHost() = default;
    // Accept later launches (needs the application object). Their links are held until
    // delivery starts.
    virtual bool listen() = 0;
    // From now on each offered link goes to onLink, those held first; onContact runs whenever
    // a later launch reaches this instance.
    virtual void startDelivering(std::function<void(const QString &)> onLink,
                                 std::function<void()> onContact) = 0;
};

// The window side's entry point, resolved at run time from the UI library.
using RunInstance = int (*)(int argc, char **argv, InstanceHost &host);
inline constexpr const char *RunInstanceSymbol = "varnokRunInstance";
