// A mutual exclusion lock on a slim reader/writer lock: it meets std::lock_guard's needs without
// std::mutex, whose pthread mutex and system_error code the exe would otherwise carry.
#pragma once
#include <windows.h>

namespace util {

class Lock {
public:
    constexpr Lock() noexcept = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void lock() noexcept { ::AcquireSRWLockExclusive(&lock_); }
    void unlock() noexcept { ::ReleaseSRWLockExclusive(&lock_); }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

}  // namespace util
