// A main window made in the test program, with its list file named after the test program.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Vokta_Main.h"
#include "tests/support/TestSupport.h"

namespace vktest {

// The main window with its clock stopped, so nothing but the test drives it.
inline std::unique_ptr<app::TForm_Main> MakeForm()
{
    auto form = std::make_unique<app::TForm_Main>();
    form->Time_Main->SetEnabled(false);
    return form;
}

// A fresh main window for every test, not shown, with no list file before or after it.
class FreshFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteFileA(SuiteListFile().c_str());
        form = MakeForm();
    }
    void TearDown() override
    {
        form.reset();
        DeleteFileA(SuiteListFile().c_str());
    }

    std::unique_ptr<app::TForm_Main> form;
};

// A text that differs between the code pages the suites run under: Chinese in 936, Latin-1 elsewhere.
inline std::string LocalText()
{
    return GetACP() == 936 ? std::string("\xB4\xED\xCE\xF3") /* 错误 */ : std::string("Fehler \xE4");
}

}  // namespace vktest
