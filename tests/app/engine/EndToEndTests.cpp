// The real program on the real clock: a list file beside it, a watched program showing its
// signature, the restart at second 0, and the list written back when the window closes, both
// after the restart and while the restart still waits.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "app/WatchList.h"
#include "tests/app/engine/EngineSupport.h"

namespace {

using namespace vktest;

// Milliseconds past the minute of the local time a process was created.
int MsPastMinute(std::int64_t utcMs)
{
    ULARGE_INTEGER v;
    v.QuadPart = static_cast<ULONGLONG>(utcMs) * 10000;
    FILETIME utc{v.LowPart, v.HighPart}, local;
    SYSTEMTIME t;
    FileTimeToLocalFileTime(&utc, &local);
    FileTimeToSystemTime(&local, &t);
    return t.wSecond * 1000 + t.wMilliseconds;
}

// One copy of the program in a folder of its own, watching one program of its own.
class RealWatchdog {
public:
    explicit RealWatchdog(bool ignoreClose)
        : ini_(vktest::ListFileOf(copy_.Path()))
    {
        first_ = &program_.Start("Runtime Error 217", ignoreClose);
        row_ = vktest::RowValue("Static", "error", program_.Path(), program_.RelaunchParams("calm"));
        vktest::WriteFileBytes(ini_, "[Item]\r\nItem001=" + row_ + "\r\n");
        // An old write time, so that the save at close shows however coarse the file times are.
        util::KernelHandle file(CreateFileA(ini_.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        SYSTEMTIME old{2001, 1, 1, 1, 0, 0, 0, 0};
        FILETIME ft;
        SystemTimeToFileTime(&old, &ft);
        SetFileTime(file.get(), nullptr, nullptr, &ft);
        file.reset();
        writtenAtStart_ = WriteTime();
        app_.Start(copy_.Path(), {});
    }
    ~RealWatchdog() { app_.Terminate(); }

    WatchedProgram& Program() { return program_; }
    vktest::ChildProcess& First() { return *first_; }
    vktest::ChildProcess& App() { return app_; }
    bool Saved() const { return WriteTime() != writtenAtStart_; }

    void Close() const
    {
        for (HWND w : vktest::TopLevelWindowsOf(app_.Id(), "VoktaForm"))
            PostMessageW(w, WM_CLOSE, 0, 0);
    }
    bool HasWindow() const { return !vktest::TopLevelWindowsOf(app_.Id(), "VoktaForm").empty(); }

    void ExpectSameRows() const
    {
        char value[4096] = {};
        GetPrivateProfileStringA("Item", "Item001", "", value, sizeof value, ini_.c_str());
        EXPECT_EQ(std::string(value), row_);
        GetPrivateProfileStringA("Item", "Item002", "", value, sizeof value, ini_.c_str());
        EXPECT_EQ(std::string(value), "");
    }

private:
    std::int64_t WriteTime() const
    {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        return GetFileAttributesExA(ini_.c_str(), GetFileExInfoStandard, &data) ? FileTimeMs(data.ftLastWriteTime) : -1;
    }

    CopiedProgram copy_{"VoktaCheck.exe", ProgramPath()};
    std::string ini_, row_;
    WatchedProgram program_;
    vktest::ChildProcess* first_ = nullptr;
    vktest::ChildProcess app_;
    std::int64_t writtenAtStart_ = 0;
};

TEST(EndToEnd, RestartsAtSecondZeroAndKeepsTheListAcrossAClose)
{
    // Both wait for the same second 0: one closes after its restart, one while its restart waits.
    RealWatchdog after(false), during(true);
    ASSERT_TRUE(after.First().Running() && during.First().Running());
    ASSERT_TRUE(vktest::WaitFor([&] { return after.HasWindow() && during.HasWindow(); }, 20s));

    ASSERT_TRUE(vktest::WaitFor([&] { return CommandCount(during.Program().CommandLog(), "F060") > 0; }, 80s))
        << "no close request within a minute";
    const std::int64_t closeRequest = NowMs();
    during.Close();
    during.Close();
    ASSERT_TRUE(vktest::WaitFor([&] { return during.Saved(); }, 10s)) << "the close did not save at once";
    EXPECT_EQ(during.Program().Running(), 1) << "launched before the waits were over";

    ASSERT_TRUE(vktest::WaitFor([&] { return !after.Program().Relaunches().empty(); }, 20s));
    EXPECT_FALSE(after.First().Running());
    after.Close();

    ASSERT_TRUE(during.App().WaitExit(20s));
    ASSERT_TRUE(after.App().WaitExit(20s));
    EXPECT_EQ(during.App().ExitCode(), 0u);
    EXPECT_EQ(after.App().ExitCode(), 0u);

    // The watchdog closed during its restart ended the restart with its window: nothing was
    // stopped or launched after it had gone.
    EXPECT_TRUE(during.Program().Relaunches().empty());
    EXPECT_TRUE(during.First().Running());
    EXPECT_NE(after.Program().Relaunches()[0].pid, after.First().Id());
    EXPECT_EQ(CommandCount(after.Program().CommandLog(), "F060"), 1);
    EXPECT_EQ(CommandCount(during.Program().CommandLog(), "F060"), 1);
    after.ExpectSameRows();
    during.ExpectSameRows();

    const ProcessTimes afterOld = TimesOf(after.First().Handle());
    const ProcessTimes afterLaunch = TimesOf(after.Program().Relaunches()[0].pid);
    const ProcessTimes duringApp = TimesOf(during.App().Handle());
    std::printf("closes when asked: gone %d ms and launched %d ms past second 0\n", MsPastMinute(afterOld.exited),
                MsPastMinute(afterLaunch.created));
    std::printf("ignores close: the watchdog closed during its restart ended %lld ms after the close request\n",
                static_cast<long long>(duringApp.exited - closeRequest));
}

}  // namespace
