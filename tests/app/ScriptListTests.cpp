// Lists and programs in any script, whatever the ANSI code page (the suite runs under 1252 and
// 936): the list file keeps its form while the code page spells every row, becomes UTF-16 when
// one holds a character it cannot spell, and is read in each form it may have.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/Journal.h"
#include "app/ListFile.h"
#include "app/WatchList.h"
#include "inspect/PathRules.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/engine/EngineSupport.h"
#include "util/IniFile.h"
#include "util/Strings.h"

namespace {

using vktest::MainWindowFixture;
using vktest::SuiteListFile;

const std::string kUtf16Mark = "\xFF\xFE";
const std::string kUtf8Mark = "\xEF\xBB\xBF";

// A file's text as UTF-16 LE bytes after the byte-order mark.
std::string Utf16File(const std::string& utf8)
{
    const std::wstring wide = util::FromUtf8(utf8);
    return kUtf16Mark + std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

// The text of a UTF-16 LE file after its mark, in UTF-8; "<not UTF-16>" for any other file.
std::string TextOfUtf16(const std::string& bytes)
{
    if (bytes.compare(0, 2, kUtf16Mark) != 0 || bytes.size() % 2 != 0)
        return "<not UTF-16>";
    std::wstring wide((bytes.size() - 2) / 2, L'\0');
    memcpy(wide.data(), bytes.data() + 2, bytes.size() - 2);
    return util::Utf8(wide);
}

std::vector<std::string> Shown(const app::MainWindow& form)
{
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < form.Dog().Rows().Count(); ++i)
        rows.push_back(util::Utf8(app::FormatListValue(form.Dog().Rows()[i].Entry)));
    return rows;
}

struct FormCase {
    const char* name;
    std::string fileBytes;           // the list as the test writes it
    std::vector<std::string> shown;  // the rows as the list shows them
    std::string added;               // a row's path added before the save, or none
    // After the save: the file's bytes when they must come back as they were, else its text
    // (UTF-16) or its bytes (ANSI) holding each of these.
    bool sameBytes;
    bool utf16After;
    std::vector<std::string> textAfter;
    bool journaled;  // the save says once that the list became UTF-16
};

TEST(ListForms, EachFormIsReadAndKeptOrTurnedIntoUtf16)
{
    const std::string local = vktest::LocalText();
    const std::string korean = "1\tStatic\t오류\tC:\\감시\\모니터.exe\t-x";
    const std::string chinese = "1\tEdit\t错误\tD:\\监控\\程序.exe\t";
    const std::string lookAlike = "0\tStatic\tＥＲＲＯＲ\tC:\\Ｐrogram\\app.exe\t";
    const std::string ansiRow = "1\tStatic\t" + local + "\tC:\\" + local + "\\a.exe\t-auto";
    const FormCase cases[] = {
        {"ANSI with code-page text only", vktest::AnsiOf("[Item]\r\nItem001=" + ansiRow + "\r\n[Mine]\r\nkeep=yes\r\n"),
         {ansiRow}, "", true, false, {}, false},
        {"ANSI with a row added that the code page spells",
         vktest::AnsiOf("[Item]\r\nItem001=" + ansiRow + "\r\n"), {ansiRow}, "C:\\" + local + "\\b.exe", false, false,
         {"Item001=" + ansiRow, "Item002=1\tStatic\tadded\tC:\\" + local + "\\b.exe\t"}, false},
        {"ANSI with a row added that it cannot spell",
         vktest::AnsiOf("[Item]\r\nItem001=" + ansiRow + "\r\n[Mine]\r\nkeep=yes\r\n"), {ansiRow},
         "C:\\감시\\새 프로그램.exe", false, true,
         {"Item001=" + ansiRow, "Item002=1\tStatic\tadded\tC:\\감시\\새 프로그램.exe\t", "[Mine]", "keep=yes"}, true},
        {"UTF-16", Utf16File("[Item]\r\nItem001=" + korean + "\r\nItem002=" + chinese + "\r\nItem003=" + lookAlike +
                             "\r\n[Mine]\r\nkeep=예\r\n"),
         {korean, chinese, lookAlike}, "", true, true, {}, false},
        {"UTF-16 with a row added", Utf16File("[Item]\r\nItem001=" + korean + "\r\n"), {korean}, "C:\\plain.exe",
         false, true, {"Item001=" + korean, "Item002=1\tStatic\tadded\tC:\\plain.exe\t"}, false},
        {"UTF-8", kUtf8Mark + "[Item]\r\nItem001=" + korean + "\r\nItem002=" + chinese + "\r\n", {korean, chinese}, "",
         false, true, {"Item001=" + korean, "Item002=" + chinese}, true},
        {"UTF-8 with code-page text only", kUtf8Mark + "[Item]\r\nItem001=" + ansiRow + "\r\n", {ansiRow}, "", false,
         true, {"Item001=" + ansiRow}, true},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowFixture form(c.fileBytes);
        EXPECT_EQ(Shown(*form), c.shown);
        if (!c.added.empty()) {
            ASSERT_TRUE(form->Dog().Rows().Add(L"Static", L"added", util::FromUtf8(c.added), L"", true));
        }
        form->Dog().Save();
        form->Dog().Save();  // a second save changes nothing more
        const std::string after = vktest::ReadFileBytes(SuiteListFile());
        if (c.sameBytes) {
            EXPECT_EQ(after, c.fileBytes) << "the save changed the file";
        }
        const std::string text = c.utf16After ? TextOfUtf16(after) : vktest::FromAnsi(after);
        if (!c.utf16After) {
            EXPECT_NE(after.compare(0, 2, kUtf16Mark), 0) << "an ANSI list became UTF-16";
        }
        for (const std::string& line : c.textAfter) {
            EXPECT_NE(text.find(line + "\r\n"), std::string::npos) << line << " in\n" << text;
        }
        int journaled = 0;
        for (const std::string& event : form.Events())
            journaled += event == "list-utf16";
        EXPECT_EQ(journaled, c.journaled ? 1 : 0);

        // The next start shows what the save left.
        std::vector<std::string> shown = c.shown;
        if (!c.added.empty())
            shown.push_back("1\tStatic\tadded\t" + c.added + "\t");
        MainWindowFixture again(vktest::OnTheTestsFiles());
        EXPECT_EQ(Shown(*again), shown);
    }
}

// A row the code page cannot spell is never written as "?" or a look-alike: an ANSI list that
// cannot become UTF-16 in one step refuses the save and stays as it was. Here no temp file can be
// made beside the list (its name is so long that a temp file's name is more than the file system
// allows), so the list could only be rewritten in place.
TEST(ListForms, ASaveThatCannotSpellARowIsRefused)
{
    const std::string list = "C:\\" + std::string(246, 'u') + ".ini";
    const std::string before = "[Item]\r\nItem001=1\tStatic\tError\tC:\\a.exe\t\r\n";
    ASSERT_TRUE(vktest::WriteFileBytes(list, before));
    // Code page 1252 has only a best-fit look-alike of the full-width "Ｐ" ("P"); 936 has the
    // character itself, and writes it exactly.
    const bool fullWidthSpelled = GetACP() == 936;
    const struct {
        const char* name;
        std::string path;
        bool refused;
    } cases[] = {
        {"Korean", "C:\\감시\\앱.exe", true},
        {"full width", "C:\\Ｐrogram\\app.exe", !fullWidthSpelled},
        {"code-page text", "C:\\" + vktest::LocalText() + "\\b.exe", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(vktest::WriteFileBytes(list, before));
        bool refused = false;
        try {
            app::SaveListFile(util::FromUtf8(list), {{true, L"Static", L"Error", util::FromUtf8(c.path), L""}});
        } catch (const util::IniWriteError&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.refused);
        const std::string after = vktest::ReadFileBytes(list);
        if (c.refused) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_NE(vktest::FromAnsi(after).find("Item001=1\tStatic\tError\t" + c.path), std::string::npos) << after;
        }
        EXPECT_EQ(after.find('?'), std::string::npos) << after;
    }
    DeleteFileW(util::FromUtf8(list).c_str());
}

struct RestartCase {
    const char* file;       // the program, below a folder of its own
    const char* text;       // what its control shows
    const char* signature;  // the row's
};

TEST(AnyScriptProgram, IsRestartedFromAUtf16ListThatComesBackByteForByte)
{
    const RestartCase cases[] = {
        {"감시 도구\\모니터.exe", "상태: 오류 错误 발생", "오류 错误"},
        {"监控程序\\监控.exe", "状态：错误 오류 发生", "错误 오류"},
        {"Ｐrogram\\app.exe", "ＥＲＲＯＲ 217", "ｅｒｒｏｒ"},
    };
    for (const RestartCase& c : cases) {
        SCOPED_TRACE(c.file);
        vktest::WatchedProgram program(vktest::FixturePath(), c.file);
        ASSERT_FALSE(program.Path().empty());
        program.Start("calm", false, {"--wide-child", "Static", vktest::FixtureEscaped(c.text)});
        const std::string list = Utf16File("[Item]\r\nItem001=1\tStatic\t" + std::string(c.signature) + "\t" +
                                           program.Path() + "\t" + program.RelaunchParams("calm") + "\r\n");
        MainWindowFixture dog(list);
        ASSERT_EQ(dog->Dog().Rows().Count(), 1u);
        EXPECT_EQ(dog->Dog().Rows()[0].Entry.ProgramPath, util::FromUtf8(program.Path()));

        dog.TickAt(vktest::At(12, 0, 0));

        ASSERT_TRUE(program.WaitRelaunches(1));
        EXPECT_EQ(dog.Events(), (std::vector<std::string>{"restart", "closed", "launched"}));
        const vktest::JournalEntry* restart = dog.Last("restart");
        ASSERT_NE(restart, nullptr);
        EXPECT_EQ(restart->program, program.Path());
        EXPECT_EQ(restart->detail, c.text);
        dog->Dog().Save();
        EXPECT_EQ(vktest::ReadFileBytes(SuiteListFile()), list);
    }
}

// The watchdog itself in a folder the code page cannot spell, under a name it cannot spell either:
// it finds its list, journal and claim beside itself by its own path, a second start leaves the
// first one the list, and the list comes back as it was at close.
TEST(AnyScriptProgram, TheWatchdogInSuchAFolderKeepsItsListJournalAndClaimBesideIt)
{
    using namespace std::chrono_literals;
    const vktest::CopiedProgram copy("감시 도구\\监控.exe", vktest::ProgramPath());
    const std::string& exe = copy.Path();
    ASSERT_FALSE(exe.empty());
    const std::string list = vktest::ListFileOf(exe);
    ASSERT_NE(list.find("감시 도구\\监控.ini"), std::string::npos) << list;
    const std::string bytes =
        Utf16File("[Item]\r\nItem001=1\tStatic\t오류 错误\tC:\\프로그램\\앱.exe\t\r\n[Settings]\r\nEvidence=0\r\n");
    ASSERT_TRUE(vktest::WriteFileBytes(list, bytes));
    const std::string journal = vktest::JournalFileOf(list);

    vktest::ChildProcess first;
    ASSERT_TRUE(first.Start(exe, {}));
    ASSERT_TRUE(vktest::WaitFor([&] { return vktest::ReadFileBytes(journal).find("\tstarted\t") != std::string::npos; },
                                20s));
    ASSERT_TRUE(vktest::WaitFor([&] { return vktest::TopLevelWindowsOf(first.Id(), "VoktaForm").size() == 1; }, 10s));
    EXPECT_NE(GetFileAttributesW(util::FromUtf8(vktest::ListLockFileOf(list)).c_str()), INVALID_FILE_ATTRIBUTES)
        << "no claim beside the list";

    // The second start finds the first one's claim by the same path, and leaves.
    vktest::ChildProcess second;
    ASSERT_TRUE(second.Start(exe, {}));
    EXPECT_TRUE(second.WaitExit(30s)) << "a second watchdog runs on the same list";
    EXPECT_TRUE(first.Running());

    PostMessageW(vktest::TopLevelWindowsOf(first.Id(), "VoktaForm").at(0), WM_CLOSE, 0, 0);
    ASSERT_TRUE(first.WaitExit(20s));
    EXPECT_EQ(vktest::ReadFileBytes(list), bytes) << "the list came back changed";
    EXPECT_EQ(GetFileAttributesW(util::FromUtf8(vktest::ListLockFileOf(list)).c_str()), INVALID_FILE_ATTRIBUTES);
    const std::vector<vktest::JournalEntry> entries = vktest::ParseJournal(vktest::ReadFileBytes(journal));
    std::vector<std::string> events;
    for (const vktest::JournalEntry& e : entries)
        events.push_back(e.event);
    EXPECT_EQ(events, (std::vector<std::string>{"started", "exited"}));
    ASSERT_FALSE(entries.empty());
    EXPECT_TRUE(inspect::SamePath(util::FromUtf8(entries[0].program), util::FromUtf8(exe))) << entries[0].program;
}

}  // namespace
