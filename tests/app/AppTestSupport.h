// A main window made in the test program, with its list file named after the test program.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/MainWindow.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TestSupport.h"
#include "util/Strings.h"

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

// A text that differs between the code pages the suites run under: Chinese in 936, Latin-1
// elsewhere; each spelled in its code page, and held in UTF-8 as the program holds texts.
inline std::string LocalText() { return GetACP() == 936 ? std::string("错误") : std::string("Fehler ä"); }

// A UTF-8 text in the ANSI code page's bytes, as an ANSI list file holds it, and back.
inline std::string AnsiOf(const std::string& utf8)
{
    const std::wstring wide = util::Widen(utf8);
    std::string ansi(wide.size() * 2, '\0');
    ansi.resize(static_cast<size_t>(WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                                        ansi.data(), static_cast<int>(ansi.size()), nullptr, nullptr)));
    return ansi;
}
inline std::string FromAnsi(const std::string& ansi)
{
    std::wstring wide(ansi.size(), L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                                        wide.data(), static_cast<int>(wide.size()))));
    return util::Narrow(wide);
}

}  // namespace vktest
