/*
 * Moves each job through two queues, oldest first; finish() delivers before it runs another, until
 * both are empty, so jobs posted by callbacks finish too.
 */
#include "manual_item_store_jobs.h"

void ManualItemStoreJobs::runNext()
{
    Queued next = queued_.takeFirst();
    ran_.append({std::move(next.done), next.job(*items_)});
}

void ManualItemStoreJobs::deliverNext()
{
    Ran next = ran_.takeFirst();
    next.done(std::move(next.result));
}

void ManualItemStoreJobs::finish()
{
    while (!queued_.isEmpty() || !ran_.isEmpty()) {
        if (!ran_.isEmpty())
            deliverNext();
        else
            runNext();
    }
}
