// The stand-in's open-file dialog, driven as a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/support/Dialogs.h"
#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace {

// The path starts empty, so the name checked at the end can only have come from the dialog.
TEST(SelectFile, ConfirmGivesTheChosenFullPath)
{
    vktest::TempDir dir;
    const std::string target = dir.File("picked.exe");
    vktest::WriteFileBytes(target, "MZ");
    std::wstring path;
    bool confirmed = false;
    {
        // The helper must exist before SelectFile is called, since that call returns only once the
        // dialog has been answered.
        vktest::FileDialogAnswer driver(target);
        confirmed = vcl::SelectFile(path, L"Programs (*.exe)|*.exe");
    }
    EXPECT_TRUE(confirmed);
    // Compared without regard to case, as Windows file names are.
    EXPECT_EQ(lstrcmpiW(path.c_str(), util::FromUtf8(target).c_str()), 0) << util::Utf8(path);
}

TEST(SelectFile, CancelLeavesPathAsItWas)
{
    // A cancel must neither fill an empty path nor clear a given one.
    for (std::wstring start : {std::wstring(), util::FromUtf8(vktest::ExeFolder())}) {
        std::wstring path = start;
        // Starts true, so the check below needs a real false from the call.
        bool confirmed = true;
        {
            vktest::FileDialogAnswer driver("");
            confirmed = vcl::SelectFile(path, L"Programs (*.exe)|*.exe");
        }
        EXPECT_FALSE(confirmed);
        EXPECT_EQ(path, start);
    }
}

}  // namespace
