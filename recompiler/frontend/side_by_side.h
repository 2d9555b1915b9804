#pragma once

// Work on many independent items, spread over threads.

#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quomp {

// Calls work(i) for every i below count on `workers` threads, the calling thread among them.
// Each thread makes its own work with makeWork() and takes the next index whenever it is free,
// so items of very different sizes still share out evenly. The first exception stops the other
// threads from taking more and is passed on once all have stopped. More threads only make it
// faster: where the system will start no more, those already running share the work.
template <typename MakeWork>
void forEachSideBySide(size_t count, unsigned workers, MakeWork makeWork) {
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto run = [&] {
        try {
            auto work = makeWork();
            for (size_t i = next++; i < count && !stop; i = next++) work(i);
        } catch (...) {
            std::lock_guard<std::mutex> lock(failureMutex);
            if (!failure) failure = std::current_exception();
            stop = true;
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers);
    try {
        for (unsigned t = 1; t < workers && t < count; ++t) threads.emplace_back(run);
    } catch (const std::system_error&) {
    }
    run();
    for (std::thread& thread : threads) thread.join();
    if (failure) std::rethrow_exception(failure);
}

} // namespace quomp
