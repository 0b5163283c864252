// A main window made in the test program, with its list file named after the test program.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/MainWindow.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TestSupport.h"

namespace vktest {

// The main window on the list file the test wrote: the test alone writes and removes its files.
inline MainWindowFixture::Start OnTheTestsFiles()
{
    MainWindowFixture::Start start;
    start.filesAsTheTestLeftThem = true;
    return start;
}

// A fresh main window for every test, not shown, with no list file before or after it.
class FreshFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<MainWindowFixture>();
        form = window->form.get();
    }
    void TearDown() override
    {
        form = nullptr;
        window.reset();
    }

    std::unique_ptr<MainWindowFixture> window;
    app::MainWindow* form = nullptr;
};

// A text that differs between the code pages the suites run under: Chinese in 936, Latin-1 elsewhere.
inline std::string LocalText()
{
    return GetACP() == 936 ? std::string("\xB4\xED\xCE\xF3") /* 错误 */ : std::string("Fehler \xE4");
}

}  // namespace vktest
