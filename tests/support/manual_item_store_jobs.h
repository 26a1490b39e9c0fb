#pragma once

#include "item_store_jobs.h"

#include <QList>

#include <memory>

// Store jobs that run only when a test says so, on the test's thread: a job can be left
// waiting (a prompt the user has not answered) while the test goes on acting, and its result
// delivered at any later point.
class ManualItemStoreJobs final : public ItemStoreJobs {
public:
    explicit ManualItemStoreJobs(std::unique_ptr<SecureItemStore> items)
        : items_(std::move(items))
    {
    }

    SecureItemStore::Copy call(Job job) override { return job(*items_); }
    void post(Job job, Done done) override { queued_.append({std::move(job), std::move(done)}); }
    void finish() override;

    // Jobs posted and not yet run; results run but not yet delivered.
    qsizetype queued() const { return queued_.size(); }
    qsizetype undelivered() const { return ran_.size(); }
    // Runs the oldest queued job; its result waits for deliver().
    void runNext();
    // Hands the oldest result to its poster.
    void deliverNext();

private:
    struct Queued {
        Job job;
        Done done;
    };
    struct Ran {
        Done done;
        SecureItemStore::Copy result;
    };

    std::unique_ptr<SecureItemStore> items_;
    QList<Queued> queued_;
    QList<Ran> ran_;
};
