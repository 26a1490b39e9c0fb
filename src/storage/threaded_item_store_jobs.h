#pragma once

#include "item_store_jobs.h"

#include <QObject>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// The jobs run on one worker thread that owns the secure item store; results come back to the
// thread that made this object through its event loop.
class ThreadedItemStoreJobs final : public QObject, public ItemStoreJobs {
    Q_OBJECT

public:
    explicit ThreadedItemStoreJobs(std::unique_ptr<SecureItemStore> items);
    ~ThreadedItemStoreJobs() override;

    SecureItemStore::Copy call(Job job) override;
    void post(Job job, Done done) override;
    void finish() override;

private:
    struct Finished {
        Done done;
        SecureItemStore::Copy result;
    };

    void work();
    void deliver();

    std::unique_ptr<SecureItemStore> items_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<Job, Done>> queued_; // guarded by mutex_
    std::deque<Finished> finished_;           // guarded by mutex_
    bool running_ = false;                    // guarded by mutex_: a job is under way
    bool stopping_ = false;                   // guarded by mutex_
    std::thread worker_;
};
