// gtest's Notification is made of std::mutex and std::condition_variable, which the win32-model
// MinGW library lacks: these stand in for them, on a slim lock and a condition variable.
#pragma once
#include <windows.h>

#include <mutex>

#if !defined(_GLIBCXX_HAS_GTHREADS)
namespace std {

class mutex {
public:
    constexpr mutex() noexcept = default;
    mutex(const mutex&) = delete;
    mutex& operator=(const mutex&) = delete;
    void lock() noexcept { ::AcquireSRWLockExclusive(&lock_); }
    void unlock() noexcept { ::ReleaseSRWLockExclusive(&lock_); }
    SRWLOCK* native_handle() noexcept { return &lock_; }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

class condition_variable {
public:
    condition_variable() noexcept = default;
    condition_variable(const condition_variable&) = delete;
    condition_variable& operator=(const condition_variable&) = delete;
    void notify_all() noexcept { ::WakeAllConditionVariable(&cv_); }
    template <class Predicate>
    void wait(unique_lock<mutex>& lock, Predicate done)
    {
        while (!done())
            ::SleepConditionVariableSRW(&cv_, lock.mutex()->native_handle(), INFINITE, 0);
    }

private:
    CONDITION_VARIABLE cv_ = CONDITION_VARIABLE_INIT;
};

}  // namespace std
#endif
