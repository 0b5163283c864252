// The watchdog without a window, on a list file of the test's own: what its `started` line says,
// the tip it gives whoever shows it, what detect mode accepts, and its start and end in the journal.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/Detect.h"
#include "app/Watchdog.h"
#include "res/TextIds.h"
#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"
#include "util/Strings.h"
#include "util/UiText.h"

namespace {

using vktest::At;
using vktest::TempDir;

// A watchdog on a list file in a folder of the test's own, holding the given bytes.
struct OwnList {
    explicit OwnList(const std::string& bytes)
    {
        vktest::WriteFileBytes(listFile, bytes);
        // The details expected below are English although the interface is set to Chinese, so the
        // journal wording must not follow the interface language.
        util::UseUiLanguage(util::UiLanguage::Chinese);
    }
    // Members are built in the order declared, so dir must stay above listFile, which takes its
    // path from it.
    TempDir dir;
    const std::string listFile = dir.File("own.ini");
};

TEST(Watchdog, TheStartedLineSaysWhatTheListAndSettingsLeftOut)
{
    // Rows come first, then settings, joined by "; ". The file of "two settings" has StableMinutes
    // first, yet RestartLimit is expected first, so the output does not keep file order.
    const struct {
        const char* name;
        std::string list;
        std::wstring detail;
    } cases[] = {
        {"nothing left out", "[Item]\r\nItem001=1\tStatic\tError\tC:\\a.exe\t\r\n", L""},
        {"a row without a class", "[Item]\r\nItem001=1\t\tNoClass\tC:\\a.exe\t\r\n", L"1 row kept but not shown"},
        {"two such rows", "[Item]\r\nItem001=1\t\tA\tC:\\a.exe\t\r\nItem002=1\t\tB\tC:\\b.exe\t\r\n",
         L"2 rows kept but not shown"},
        {"a setting", "[Settings]\r\nStableMinutes=soon\r\n", L"ignored setting StableMinutes=soon"},
        {"two settings", "[Settings]\r\nStableMinutes=soon\r\nRestartLimit=many\r\n",
         L"ignored setting RestartLimit=many, StableMinutes=soon"},
        {"both", "[Item]\r\nItem001=1\t\tNoClass\tC:\\a.exe\t\r\n[Settings]\r\nStableMinutes=soon\r\n",
         L"1 row kept but not shown; ignored setting StableMinutes=soon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the watchdog, the list outlives it in each round, and no case sees
        // another's file.
        OwnList own(c.list);
        app::Watchdog dog(util::FromUtf8(own.listFile));
        EXPECT_EQ(app::StartedDetail(dog.Rows(), dog.CurrentSettings()), c.detail);
    }
}

TEST(Watchdog, TheTipSaysWhatStandsInTheWay)
{
    OwnList own("[Item]\r\nItem001=1\tStatic\tError\tC:\\a.exe\t\r\n");
    app::Watchdog dog(util::FromUtf8(own.listFile));
    // The clock is fixed before the pause starts, which makes its end predictable: 12:00:00 plus
    // 15 minutes gives the 12:15:00 looked for below.
    dog.Clock = [] { return At(12, 0, 0); };
    EXPECT_EQ(app::TipText(L"Title", dog), L"Title");

    dog.Supervision().TogglePause();
    const std::wstring paused = app::TipText(L"Title", dog);
    // rfind with position 0 can match only at the start, so this checks that the title is the
    // tip's first line.
    EXPECT_EQ(paused.rfind(L"Title\n", 0), 0u) << util::Utf8(paused);
    EXPECT_NE(paused.find(L"12:15:00"), std::wstring::npos) << util::Utf8(paused);

    // The second toggle ends the pause; otherwise its text could break the exact comparison below.
    dog.Supervision().TogglePause();
    // Setting the flag by hand avoids needing a program that really runs elevated. The Id comes
    // from an existing row, so Find has a row to return. The tip then names just a.exe, not
    // C:\a.exe.
    dog.Rows().Find(dog.Rows()[0].Id)->NeedsElevation = true;
    EXPECT_EQ(app::TipText(L"Title", dog), L"Title\n" + util::UiText(IDS_TIP_NEEDS_ELEVATION) + L"a.exe");
}

TEST(Watchdog, DetectModeAcceptsATextTheScanFindsAgain)
{
    // The text is cut at its first line break, and what remains must occur somewhere in what the
    // scan found: "error 217" is inside "Runtime error 217 at 0041". A wholly empty text is
    // refused, but one with only an empty first line passes, even when the scan found nothing.
    const struct {
        const char* name;
        std::string text, found;
        bool readable;
    } cases[] = {
        {"no text", "", "", false},
        {"the scan reads it", "Runtime error 217", "Runtime error 217", true},
        {"the scan reads more around it", "error 217", "Runtime error 217 at 0041", true},
        {"only the first line counts", "Runtime error\r\nat 00410000", "Runtime error", true},
        {"the scan reads another control", "Runtime error", "all is well", false},
        {"the scan reads nothing", "Runtime error", "", false},
        {"no first line to look for", "\r\nsecond line", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::DetectReadable(util::FromUtf8(c.text), util::FromUtf8(c.found)), c.readable);
    }
}

// Started and exited are the watchdog's lines; stopped once, it says so once.
TEST(Watchdog, JournalsItsStartAndItsEndOnce)
{
    // With no rows in the list there is nothing to restart, so the journal holds only the
    // watchdog's own lines.
    OwnList own("");
    {
        // The inner scope destroys the watchdog before the journal is read, so a second exit line
        // written by its destructor would be caught too.
        app::Watchdog dog(util::FromUtf8(own.listFile));
        dog.Start();
        dog.Stop();
        dog.Stop();
        EXPECT_TRUE(dog.Stopped());
    }
    std::vector<std::string> events;
    for (const vktest::JournalEntry& e : vktest::ParseJournal(vktest::ReadFileBytes(vktest::JournalFileOf(own.listFile))))
        events.push_back(e.event);
    // Comparing the whole list checks order and count together; a repeated "exited" from the
    // second Stop would fail here.
    EXPECT_EQ(events, (std::vector<std::string>{"started", "exited"}));
}

}  // namespace
