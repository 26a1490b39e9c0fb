#pragma once

#include <chrono>
#include <deque>
#include <functional>

// How many links other programs may hand the running instance, whichever connections they come
// on: each admitted one is written to the keyring, and a local process could reconnect without
// end. At most MaxLinks are admitted in any Window; a link is admitted once the one MaxLinks
// before it is a whole Window old, so the limit slides rather than resetting on the minute.
class LinkRateLimit {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int MaxLinks = 32;
    static constexpr std::chrono::milliseconds Window{60000};

    static std::chrono::steady_clock::time_point steadyNow()
    {
        return std::chrono::steady_clock::now();
    }

    explicit LinkRateLimit(Clock clock = steadyNow);

    // True when a link may go in now, counting it. A refused one takes no place in the window,
    // or a steady flood would keep out every link after it.
    bool admit();
    // How long until every admitted link has left the window, rounded up: zero when none is in.
    std::chrono::milliseconds untilEmpty() const;
    // The links refused since the last call.
    int takeRefused();

private:
    Clock clock_;
    std::deque<std::chrono::steady_clock::time_point> admitted_;
    int refused_ = 0;
};
