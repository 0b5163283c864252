// Answering this process's dialogs from a thread of its own, as a user would, while the test's
// thread sits in the dialog's modal loop.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

#include "tests/support/Thread.h"

namespace vktest {

// Waits up to 20 s for a visible dialog of this process (a message box, the file dialog) and
// hands it to answer, once.
class DialogAnswer {
public:
    explicit DialogAnswer(std::function<void(HWND dialog)> answer);
    ~DialogAnswer();
    DialogAnswer(const DialogAnswer&) = delete;
    DialogAnswer& operator=(const DialogAnswer&) = delete;

    // Whether a dialog showed up and was answered; waits for the answer.
    bool Answered();

private:
    std::function<void(HWND)> answer_;
    std::atomic<bool> answered_{false};
    // Last, so that it ends before what it uses goes.
    Thread thread_;
};

// Answers the next open-file dialog: types the name and confirms, or cancels when it is empty.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(std::string fileName);
    bool Answered() { return answer_.Answered(); }

private:
    std::string fileName_;
    DialogAnswer answer_;
};

// Answers the next message box with a button, and keeps what it showed.
class MessageBoxAnswer {
public:
    explicit MessageBoxAnswer(int button);
    // Whether a box came up and was answered; its text, and the button that was its default.
    bool Answered() { return answer_.Answered(); }
    const std::wstring& Text() const noexcept { return text_; }
    int DefaultButton() const noexcept { return defaultButton_; }

private:
    int button_;
    std::wstring text_;
    int defaultButton_ = 0;
    DialogAnswer answer_;
};

}  // namespace vktest
