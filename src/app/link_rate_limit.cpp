/*
 * Keeps admission times in a queue, oldest first, as the sliding window; only admit() drops
 * expired ones.
 */
#include "link_rate_limit.h"

#include <algorithm>
#include <utility>

LinkRateLimit::LinkRateLimit(Clock clock)
    : clock_(std::move(clock))
{
}

bool LinkRateLimit::admit()
{
    const auto now = clock_();
    while (!admitted_.empty() && now - admitted_.front() >= Window)
        admitted_.pop_front();
    if (admitted_.size() == std::size_t(MaxLinks)) {
        ++refused_;
        return false;
    }
    admitted_.push_back(now);
    return true;
}

std::chrono::milliseconds LinkRateLimit::untilEmpty() const
{
    if (admitted_.empty())
        return std::chrono::milliseconds(0);
    // Up, so that a timer set for this finds the window empty.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(admitted_.back() + Window - clock_());
    // Expired times may still be queued: a last link 70 s old gives -10 s, returned as zero.
    return std::max(left, std::chrono::milliseconds(0));
}

int LinkRateLimit::takeRefused()
{
    // Reading also zeroes the count, so no refusal is reported twice.
    return std::exchange(refused_, 0);
}
