#pragma once

// A replaceable function that any thread may call while a test swaps it.

#include <functional>
#include <mutex>
#include <utility>

namespace bkw {

template <typename Signature>
class HandlerSlot {
public:
    using Handler = std::function<Signature>;

    Handler replace(Handler handler) {
        std::lock_guard lock(mutex_);
        return std::exchange(handler_, std::move(handler));
    }
    // The handler now in place, copied so that it runs without the lock held.
    Handler current() const {
        std::lock_guard lock(mutex_);
        return handler_;
    }

private:
    mutable std::mutex mutex_;
    Handler handler_;
};

} // namespace bkw
