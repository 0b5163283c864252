// A second thread for a test, on CreateThread: the win32-model MinGW compilers the product is
// built with have no std::thread. It is joined at the latest when it goes out of scope.
#pragma once
#include <windows.h>

#include <functional>
#include <utility>

namespace vktest {

class Thread {
public:
    explicit Thread(std::function<void()> body) : body_(std::move(body))
    {
        handle_ = CreateThread(nullptr, 0, &Thread::Main, this, 0, nullptr);
    }
    ~Thread() { Join(); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void Join() noexcept
    {
        if (!handle_)
            return;
        WaitForSingleObject(handle_, INFINITE);
        CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    static DWORD WINAPI Main(void* self)
    {
        static_cast<Thread*>(self)->body_();
        return 0;
    }

    std::function<void()> body_;
    HANDLE handle_ = nullptr;
};

}  // namespace vktest
