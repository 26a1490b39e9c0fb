#pragma once

#include "secure_item_store.h"

#include <functional>

// Runs calls to the secure item store one at a time, in the order given, away from the
// application's thread: a call can wait on the provider's unlock prompt for as long as the
// user takes, and the window must go on painting and taking input meanwhile.
class ItemStoreJobs {
public:
    using Job = std::function<SecureItemStore::Copy(SecureItemStore &)>;
    using Done = std::function<void(SecureItemStore::Copy)>;

    virtual ~ItemStoreJobs() = default;
    // Runs `job` and waits for it: only for the read at start, before there is a window.
    virtual SecureItemStore::Copy call(Job job) = 0;
    // Runs `job` after those posted before it; `done` gets its result later, on the thread
    // that posted it, from that thread's event loop or from finish().
    virtual void post(Job job, Done done) = 0;
    // Returns once every posted job has run and its `done` too, including jobs posted by
    // those `done`s. Needs no event loop: for quitting, and for tests.
    virtual void finish() = 0;
};
