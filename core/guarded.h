// An owning lock: the data is reachable only through the lock, and a holder that ends abnormally (an
// exception leaves its scope) marks the lock broken, after which every attempt to take it fails until a
// holder that puts the data back into a known state repairs it. This is how a pedal command that died
// half-way through an exchange keeps the next one from talking to a pedal in an unknown state.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace vkt::core {

// What a command answers when a shared state's lock cannot be taken (it broke when a holder failed).
inline std::string failed_to_lock_state() {
    return "Failed to lock state";
}

template <typename T>
class Guarded {
  public:
    class Access {
      public:
        Access(Access&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)),
              lock_(std::move(other.lock_)),
              exceptions_at_entry_(other.exceptions_at_entry_) {}
        Access& operator=(Access&&) = delete;
        ~Access() {
            if (owner_ && std::uncaught_exceptions() > exceptions_at_entry_) owner_->broken_ = true;
        }
        T& operator*() const { return owner_->data_; }
        T* operator->() const { return &owner_->data_; }

      private:
        friend class Guarded;
        Access(Guarded* owner, std::unique_lock<std::mutex> lock)
            : owner_(owner), lock_(std::move(lock)), exceptions_at_entry_(std::uncaught_exceptions()) {}
        Guarded* owner_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_at_entry_;
    };

    template <typename... Args>
    explicit Guarded(Args&&... args) : data_(std::forward<Args>(args)...) {}

    // Waits for the lock; nothing when it is broken.
    std::optional<Access> lock() {
        std::unique_lock lock(mutex_);
        if (broken_) return std::nullopt;
        return Access(this, std::move(lock));
    }
    // Takes the lock only if that needs no wait; nothing when it is busy or broken.
    std::optional<Access> try_lock() {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock() || broken_) return std::nullopt;
        return Access(this, std::move(lock));
    }
    // Waits for the lock whether or not it is broken, and clears the mark: for the one holder that
    // starts the data afresh (the pedal's reconnect), which must do so before it lets go.
    Access lock_to_repair() {
        std::unique_lock lock(mutex_);
        broken_ = false;
        return Access(this, std::move(lock));
    }
    bool broken() const { return broken_; }

  private:
    std::mutex mutex_;
    std::atomic<bool> broken_{false};
    T data_;
};

}  // namespace vkt::core
