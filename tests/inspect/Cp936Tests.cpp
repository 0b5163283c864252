// Chinese paths on real files, processes and windows, with the system code page 936.
#include <gtest/gtest.h>

#include "tests/inspect/InspectSupport.h"

namespace {

using namespace vktest;
using inspect::ProcessMode;

TEST(Cp936, TheSystemCodePageIs936)
{
    ASSERT_EQ(::GetACP(), 936u) << "this suite must run in a zh_CN locale";
    // A character whose code-page bytes end in "." or a letter is still one character.
    EXPECT_TRUE(inspect::EndsWithExe("C:\\丂.exe"));
    EXPECT_FALSE(inspect::SamePath("C:\\丄.exe", "C:\\乤.exe"));
}

// A program in a folder named 监控 followed by 丄, whose second byte in code page 936 is "A".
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

    CopiedProgram copy_{"监控丄\\监控.exe"};
    std::string exe_;
    std::optional<Fixture> fixture_;  // ends before the copy goes
};

TEST_F(ChinesePath, IsFoundByItsCharacters)
{
    // The fixture's window and control are ANSI ones: its texts are code-page bytes (监, 控).
    const HWND window = fixture_->Window("监");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(inspect::GetProcessPath(fixture_->Id()), exe_);
    EXPECT_EQ(inspect::GetWindowExePath(window), exe_);
    // The image-name query and the module walk give the same characters.
    EXPECT_EQ(inspect::GetProcessImagePath(fixture_->Id()), exe_);
    EXPECT_EQ(inspect::GetModuleExePath(fixture_->Id()), exe_);
    EXPECT_EQ(inspect::FindProgramWindow(exe_), window);
    EXPECT_EQ(inspect::ReadControlText(exe_, "Static"), "控 ok");
    EXPECT_EQ(inspect::ReadControlText(exe_, "Static", "控"), "控 ok");
    EXPECT_EQ(inspect::ReadControlText(exe_, "Static", "控 OK"), "控 ok");
    EXPECT_TRUE(inspect::FindOrKillProcess(exe_, ProcessMode::Check));
}

TEST_F(ChinesePath, TellsCharactersApartWhateverTheirBytes)
{
    // 乤 is 0x81 0x61 in code page 936, 丄 0x81 0x41: folding the second byte as a letter would
    // take one for the other.
    const auto with = [&](const std::string& from, const std::string& to) {
        std::string path = exe_;
        return path.replace(path.find(from), from.size(), to);
    };
    for (const std::string& other : {with("丄", "乤"), with("控", "矩")}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(inspect::FindOrKillProcess(other, ProcessMode::Check));
        EXPECT_EQ(inspect::FindProgramWindow(other), nullptr);
    }
}

}  // namespace
