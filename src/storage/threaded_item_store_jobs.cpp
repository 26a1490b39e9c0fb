/*
 * Runs store jobs one at a time, in the order queued. call() blocks for its answer, while post()
 * has its result parked in finished_ until deliver() passes it on. The mutex is released while a
 * job or a done callback runs, so either may post more.
 */
#include "threaded_item_store_jobs.h"

#include <future>

// worker_ is declared last, so the thread starts only once the mutex, queues and flags it uses
// exist.
ThreadedItemStoreJobs::ThreadedItemStoreJobs(std::unique_ptr<SecureItemStore> items)
    : items_(std::move(items))
    , worker_([this] { work(); })
{
}

ThreadedItemStoreJobs::~ThreadedItemStoreJobs()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Jobs already queued still run before the join returns, because work() leaves only on an
    // empty queue.
    changed_.notify_all();
    worker_.join();
}

// Must not be called from inside a job: the worker would wait for itself.
SecureItemStore::Copy ThreadedItemStoreJobs::call(Job job)
{
    std::promise<SecureItemStore::Copy> answer;
    std::future<SecureItemStore::Copy> result = answer.get_future();
    {
        const std::lock_guard lock(mutex_);
        // Runs in its turn, but its answer goes straight to the waiting caller.
        queued_.emplace_back(
            [job = std::move(job), &answer](SecureItemStore &items) {
                answer.set_value(job(items));
                return SecureItemStore::Copy{SecureItemStore::Success, {}};
            },
            Done{});
    }
    changed_.notify_all();
    return result.get();
}

void ThreadedItemStoreJobs::post(Job job, Done done)
{
    {
        const std::lock_guard lock(mutex_);
        queued_.emplace_back(std::move(job), std::move(done));
    }
    changed_.notify_all();
}

void ThreadedItemStoreJobs::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
        if (queued_.empty())
            return; // stopping, with nothing left to write
        auto [job, done] = std::move(queued_.front());
        queued_.pop_front();
        running_ = true;
        lock.unlock();
        SecureItemStore::Copy result = job(*items_);
        lock.lock();
        running_ = false;
        if (done) {
            finished_.push_back({std::move(done), std::move(result)});
            // Dropped with this object: a result nobody is left to take.
            QMetaObject::invokeMethod(this, &ThreadedItemStoreJobs::deliver, Qt::QueuedConnection);
        }
        changed_.notify_all();
    }
}

void ThreadedItemStoreJobs::deliver()
{
    std::unique_lock lock(mutex_);
    // One pass may take several results: if two jobs end before the event loop turns, the first
    // delivery hands over both and the second finds nothing.
    while (!finished_.empty()) {
        Finished next = std::move(finished_.front());
        finished_.pop_front();
        lock.unlock();
        next.done(std::move(next.result));
        lock.lock();
    }
}

void ThreadedItemStoreJobs::finish()
{
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // A job under way has already left the queue, so an empty queue alone does not mean
            // the work is done.
            changed_.wait(lock, [this] { return queued_.empty() && !running_; });
            if (finished_.empty())
                return;
        }
        deliver(); // may post more
    }
}
