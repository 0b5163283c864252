// Double-byte paths on real files, processes and windows, with the system code page 936.
#include <gtest/gtest.h>

#include "tests/inspect/InspectSupport.h"

namespace {

using namespace vktest;
using inspect::ProcessMode;

TEST(Cp936, TheSystemCodePageIs936)
{
    ASSERT_EQ(::GetACP(), 936u) << "this suite must run in a zh_CN locale";
    // The default code page is the system's: 0x81 opens a double-byte character there.
    EXPECT_FALSE(inspect::EndsWithExe("C:\\\x81.exe"));
    EXPECT_TRUE(inspect::EndsWithExe("C:\\\x81\x40.exe"));
}

// A program in a folder named 监控 followed by the character 0x81 0x41, whose second byte is "A".
class ChinesePath : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::GetACP(), 936u);
        exe_ = copy_.Path();
        ASSERT_FALSE(exe_.empty());
        fixture_.emplace(std::vector<std::string>{"--window", "\\xBC\\xE0", "--child", "Static", "\\xBF\\xD8 ok"}, exe_);
        ASSERT_TRUE(fixture_->Ready());
    }

    CopiedProgram copy_{"\xBC\xE0\xBF\xD8\x81\x41\\\xBC\xE0\xBF\xD8.exe"};
    std::string exe_;
    std::optional<Fixture> fixture_;  // ends before the copy goes
};

TEST_F(ChinesePath, IsFoundByItsBytes)
{
    const HWND window = fixture_->Window("\xBC\xE0");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(inspect::GetProcessPath(fixture_->Id()), exe_);
    EXPECT_EQ(inspect::GetWindowExePath(window), exe_);
    // The image-name query and the module walk give the same bytes.
    EXPECT_EQ(inspect::GetProcessImagePath(fixture_->Id()), exe_);
    EXPECT_EQ(inspect::GetModuleExePath(fixture_->Id()), exe_);
    EXPECT_EQ(inspect::FindProgramWindow(exe_), window);
    EXPECT_EQ(inspect::ReadControlText(exe_, "Static"), "\xBF\xD8 ok");
    EXPECT_EQ(inspect::ReadControlText(exe_, "Static", "\xBF\xD8"), "\xBF\xD8 ok");
    EXPECT_EQ(inspect::ReadControlText(exe_, "Static", "\xBF\xD8 OK"), "\xBF\xD8 ok");
    EXPECT_TRUE(inspect::FindOrKillProcess(exe_, ProcessMode::Check));
}

TEST_F(ChinesePath, FoldsSecondBytesInTheLetterRangeAndNothingElse)
{
    // 0x81 0x61 is another character, yet the byte rule folds "A" to "a" wherever it stands.
    std::string folded = exe_;
    folded[folded.find("\x81\x41") + 1] = '\x61';
    EXPECT_TRUE(inspect::FindOrKillProcess(folded, ProcessMode::Check));
    EXPECT_EQ(inspect::FindProgramWindow(folded), fixture_->Window("\xBC\xE0"));

    // A different character with no letter byte is a different path.
    std::string other = exe_;
    other[other.find("\xBF\xD8")] = '\xBE';
    EXPECT_FALSE(inspect::FindOrKillProcess(other, ProcessMode::Check));
    EXPECT_EQ(inspect::FindProgramWindow(other), nullptr);
}

}  // namespace
