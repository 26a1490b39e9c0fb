#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

// Runs a blocking call so that the application's thread keeps handling timers and paint
// events while it waits. A secure store call can wait on a system prompt for as long as the
// user takes; doing that on the application's thread would freeze the window. User input and
// socket notifiers stay queued, so nothing the user does starts another operation meanwhile.
// Away from the application's thread, or with no application, the call runs in place.
template <typename Call> std::invoke_result_t<Call &> callOffThread(Call &&call)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread())
        return call();

    std::optional<std::invoke_result_t<Call &>> result;
    std::atomic_bool done = false;
    QEventLoop loop;
    std::thread worker([&] {
        result.emplace(call());
        done = true;
        // Queued, so a finish before exec() still ends the loop once it starts.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // exec() also returns early when the application quits; keep waiting for the worker.
    while (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    worker.join();
    return std::move(*result);
}
