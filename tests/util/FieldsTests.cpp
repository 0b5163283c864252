#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/Process.h"
#include "common/TestSupport.h"
#include "util/Fields.h"
#include "vcl/Waits.h"
#include "util/Text.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace {

struct FieldCase {
    const char* source;
    const char* delimiter;
    int index;
    const char* expected;
};

const FieldCase kFieldCases[] = {
    {"a;b;c", ";", 1, "a"},     {"a;b;c", ";", 2, "b"},     {"a;b;c", ";", 3, "c"},
    {"a;b;c", ";", 4, "x"},     {"a;b;c", ";", 0, "x"},     {"a;;c", ";", 2, "x"},
    {";b", ";", 1, "x"},        {"abc", ";", 1, "abc"},     {"abc", ";", 2, "x"},
    {"", ";", 1, "x"},          {"a;b", "", 1, "x"},        {"1ABc2abC3", "abc", 2, "2"},
    {"a::b", "::", 2, "b"},     {"a:::b", "::", 2, ":b"},   {"a;b;c", ";", -3, "x"},
};

std::string WithTabs(std::string s)
{
    for (char& c : s) {
        if (c == ';')
            c = '\t';
    }
    return s;
}

TEST(GetField, TableOfCases)
{
    for (const FieldCase& c : kFieldCases) {
        SCOPED_TRACE(std::string(c.source) + " / " + c.delimiter + " / " + std::to_string(c.index));
        EXPECT_EQ(util::GetField(c.source, c.delimiter, c.index, "x"), c.expected);
    }
}

TEST(GetField, SameRulesWithTheTab)
{
    for (const FieldCase& c : kFieldCases) {
        if (std::string(c.delimiter) != ";")
            continue;
        SCOPED_TRACE(WithTabs(c.source));
        EXPECT_EQ(util::GetField(WithTabs(c.source), "\t", c.index, "x"), c.expected);
    }
}

TEST(GetField, ListValueWithSixthField)
{
    const std::string value = "1\tStatic\tError\tC:\\a.exe\t-auto\textra\tmore";
    EXPECT_EQ(util::GetField(value, "\t", 5, ""), "-auto");
    EXPECT_EQ(util::GetField(value, "\t", 4, ""), "C:\\a.exe");
}

TEST(IIf, ChoosesByFlag)
{
    EXPECT_EQ(util::IIf(2, 1, true), 2);
    EXPECT_EQ(util::IIf(2, 1, false), 1);
}

TEST(FirstLine, OnlyCrLfEndsTheLine)
{
    const struct {
        const char* text;
        const char* first;
    } cases[] = {
        {"one\r\ntwo", "one"}, {"\r\nsecond", ""}, {"lone\rcr\r\nx", "lone\rcr"},
        {"lone\nlf", "lone\nlf"}, {"", ""},     {"no break", "no break"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(util::FirstLine(c.text), c.first) << c.text;
}

TEST(Delay, OverAtTheTickCounterWrap)
{
    // Started 0x100 ms before the counter wraps, now 0x10 ms past it: 0x110 ms have gone.
    const DWORD start = 0xFFFFFF00u;
    EXPECT_FALSE(vcl::DelayOver(0x111, start, 0x10u));
    EXPECT_TRUE(vcl::DelayOver(0x110, start, 0x10u));
    EXPECT_TRUE(vcl::DelayOver(0, start, start));
    EXPECT_TRUE(vcl::DelayOver(-5, start, start));
    EXPECT_FALSE(vcl::DelayOver(1, start, start));
}

TEST(Delay, ZeroOrNegativeMakesOnePassThatDispatches)
{
    for (int ms : {0, -10}) {
        int ticks = 0;
        vcl::TMessageWindow window([&](vcl::TMessage& m) {
            if (m.Msg == WM_APP)
                ++ticks;
        });
        PostMessageW(window.Handle(), WM_APP, 0, 0);
        PostMessageW(window.Handle(), WM_APP, 0, 0);
        auto begin = std::chrono::steady_clock::now();
        vcl::Delay(ms);
        auto took = std::chrono::steady_clock::now() - begin;
        EXPECT_EQ(ticks, 2) << ms;
        EXPECT_LT(took, std::chrono::milliseconds(500)) << ms;
    }
}

TEST(Delay, KeepsDispatchingAndLastsAboutHalf)
{
    int handled = 0;
    vcl::TTimer timer;
    timer.SetInterval(50);
    timer.SetOnTimer([&] { ++handled; });
    const long long expected = testsupport::ExpectedWaitMs(2000);
    auto begin = std::chrono::steady_clock::now();
    vcl::Delay(2000);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
    timer.SetEnabled(false);
    std::printf("Delay(2000) took %lld ms (expected about %lld), %d timer ticks handled inside\n",
                static_cast<long long>(took.count()), expected, handled);
    EXPECT_GT(handled, 0);
    // The count and the clock meet about halfway; without the countdown it would last the whole 2 s.
    EXPECT_GE(took.count(), expected * 3 / 4 - 100);
    EXPECT_LE(took.count(), expected * 13 / 10 + 200);
    EXPECT_LT(took.count(), 2000);
}

// Drives the real open-file dialog from a second thread: types a name and confirms, or cancels.
class DialogDriver {
public:
    explicit DialogDriver(std::string fileName) : fileName_(std::move(fileName))
    {
        thread_ = std::thread([this] { Run(); });
    }
    ~DialogDriver() { thread_.join(); }

private:
    struct Search {
        DWORD pid;
        HWND found;
    };

    static BOOL CALLBACK MatchDialog(HWND w, LPARAM p)
    {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        char cls[32] = {};
        GetClassNameA(w, cls, sizeof cls);
        if (owner == s->pid && std::string(cls) == "#32770" && IsWindowVisible(w)) {
            s->found = w;
            return FALSE;
        }
        return TRUE;
    }

    static HWND FindDialog()
    {
        Search search{GetCurrentProcessId(), nullptr};
        EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    void Run()
    {
        HWND dialog = nullptr;
        if (!testsupport::WaitFor([&] { return (dialog = FindDialog()) != nullptr; }))
            return;
        if (fileName_.empty()) {
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        // The name box is a combo (cmb13) in the explorer-style dialog, an edit (edt1) in the old one.
        HWND name = GetDlgItem(dialog, 0x47C);
        if (!name)
            name = GetDlgItem(dialog, 0x480);
        SetWindowTextA(name, fileName_.c_str());
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    }

    std::string fileName_;
    std::thread thread_;
};

TEST(SelectFile, ConfirmGivesTheChosenFullPath)
{
    vktest::TempDir dir;
    const std::string target = dir.File("picked.exe");
    testsupport::WriteFileBytes(target, "MZ");
    std::string path;
    bool confirmed = false;
    {
        DialogDriver driver(target);
        confirmed = vcl::SelectFile(path, vcl::ExeFileFilter);
    }
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(lstrcmpiA(path.c_str(), target.c_str()), 0) << path;
}

TEST(SelectFile, CancelLeavesPathAsItWas)
{
    for (std::string start : {std::string(), testsupport::ExeFolder()}) {
        std::string path = start;
        bool confirmed = true;
        {
            DialogDriver driver("");
            confirmed = vcl::SelectFile(path, vcl::ExeFileFilter);
        }
        EXPECT_FALSE(confirmed);
        EXPECT_EQ(path, start);
    }
}

}  // namespace
