#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/Alert.h"
#include "app/Journal.h"
#include "app/ListFile.h"
#include "app/WatchList.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/Dialogs.h"
#include "tests/support/Thread.h"
#include "util/Handle.h"
#include "util/IniFile.h"
#include "util/Strings.h"

namespace {

using vktest::SuiteListFile;
using vktest::MainWindowFixture;
using vktest::OnTheTestsFiles;

class ListFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetFileAttributesA(SuiteListFile().c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(SuiteListFile().c_str());
        DeleteFileA(vktest::JournalFileOf(SuiteListFile()).c_str());
    }
    void TearDown() override { SetUp(); }

    // The list as an ANSI file: its text in the code page's bytes.
    static void WriteFile(const std::string& text) { vktest::WriteFileBytes(SuiteListFile(), vktest::AnsiOf(text)); }
    static std::string FileText() { return vktest::FromAnsi(vktest::ReadFileBytes(SuiteListFile())); }
    // The value as it stands in the file: the profile functions would drop a trailing tab.
    static std::string Value(int n)
    {
        const std::string text = FileText();
        const std::string key = "\n" + util::Utf8(app::ListKey(n)) + "=";
        size_t at = text.find(key);
        if (at == std::string::npos)
            return "<none>";
        at += key.size();
        return text.substr(at, text.find("\r\n", at) - at);
    }
};

// Names of the temp files of a save of listFile that lie in its folder.
std::vector<std::string> TempFilesOf(const std::string& listFile)
{
    const size_t slash = listFile.find_last_of('\\');
    const std::string folder = listFile.substr(0, slash + 1), name = listFile.substr(slash + 1);
    std::vector<std::string> temps;
    for (const std::string& file : vktest::FileNamesIn(folder + "*")) {
        if (app::IsListTempName(util::FromUtf8(name), util::FromUtf8(file)))
            temps.push_back(file);
    }
    return temps;
}

std::vector<std::string> Rows(const app::MainWindow& form)
{
    std::vector<std::string> rows;
    for (int i = 0; i < form.RowList->RowCount(); ++i)
        rows.push_back(vktest::ListViewText(form.RowList->Handle(), i, 0) + "|" + util::Utf8(app::FormatListValue(form.Dog().Rows()[i].Entry)));
    return rows;
}

// A row entering as Add does it: the boxes offered the values by their own exact search, then AddEntry.
void AddAsTheWindowDoes(app::MainWindow& form, const app::WatchEntry& v)
{
    for (auto [box, text] : {std::pair{form.ClassBox.get(), &v.ControlClass}, std::pair{form.SignatureBox.get(), &v.Signature}}) {
        if (box->FindExact(*text) == CB_ERR)
            box->Add(*text);
    }
    form.Dog().Rows().Add(v.ControlClass, v.Signature, v.ProgramPath, v.RunParams, v.Enabled);
}

std::vector<std::string> Items(const vcl::TComboBox& box)
{
    std::vector<std::string> items;
    for (int i = 0; i < box.Count(); ++i)
        items.push_back(util::Utf8(box.Item(i)));
    return items;
}

TEST(ListValue, KeysAndLayout)
{
    EXPECT_EQ(app::ListKey(1), L"Item001");
    EXPECT_EQ(app::ListKey(999), L"Item999");
    EXPECT_EQ(app::ListKey(1000), L"Item1000");
    EXPECT_EQ(app::FormatListValue({true, L"Static", L"Error", L"C:\\Server\\server.exe", L"-auto"}),
              L"1\tStatic\tError\tC:\\Server\\server.exe\t-auto");
    EXPECT_EQ(app::FormatListValue({false, L"Edit", L"Timeout", L"D:\\Tools\\agent.exe", L""}),
              L"0\tEdit\tTimeout\tD:\\Tools\\agent.exe\t");
}

TEST(ListValue, FlagIsCheckedOnlyForExactlyOne)
{
    for (const wchar_t* flag : {L"1", L"0", L"", L"01", L"true", L" 1"}) {
        app::WatchEntry e = app::ParseListValue(std::wstring(flag) + L"\tC\tS\tP\tR");
        EXPECT_EQ(e.Enabled, std::wstring(flag) == L"1") << L"\"" << flag << L"\"";
        EXPECT_EQ(e.RunParams, L"R");
    }
}

TEST(ListValue, ListFileIsTheExeWithIniInsteadOfItsExtension)
{
    EXPECT_EQ(app::ListFileOf(L"D:\\Tools\\watch.exe"), L"D:\\Tools\\watch.ini");
    EXPECT_EQ(app::ListFileOf(L"D:\\v1.2\\watch"), L"D:\\v1.2\\watch.ini");
    EXPECT_EQ(app::ListFileOf(L"D:\\Tools\\watch.old.exe"), L"D:\\Tools\\watch.old.ini");
}

TEST(ListValue, JournalIsTheListWithLogInsteadOfIni)
{
    EXPECT_EQ(app::JournalFileOf(L"D:\\Tools\\watch.ini"), L"D:\\Tools\\watch.log");
    EXPECT_EQ(app::JournalFileOf(app::ListFileOf(L"D:\\v1.2\\watch")), L"D:\\v1.2\\watch.log");
}

TEST(ListValue, OnlyThisListsOwnTempNamesAreTakenForStale)
{
    EXPECT_EQ(app::ListTempName(L"C:\\T\\VoktaCheck.ini", 0x1A2B), L"C:\\T\\VoktaCheck.ini.vk1A2B.tmp");
    const struct {
        const wchar_t* name;
        bool ours;
    } cases[] = {
        {L"VoktaCheck.ini.vk1A2B.tmp", true},
        {L"VoktaCheck.ini.vk0.tmp", true},
        {L"voktacheck.INI.VKffff.TMP", true},  // the file system ignores case
        {L"VoktaCheck.ini.vk.tmp", false},     // no number
        {L"VoktaCheck.ini.vk12G4.tmp", false}, // not hex
        {L"VoktaCheck.ini.vk123456789.tmp", false},
        {L"VoktaCheck.ini.vk12.tmp.bak", false},
        {L"Other.ini.vk12.tmp", false},        // another list in the same folder
        {L"xVoktaCheck.ini.vk12.tmp", false},
        {L"VoktaCheck.ini", false},
        {L"vkl1234.tmp", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::IsListTempName(L"VoktaCheck.ini", c.name), c.ours) << c.name;
}

TEST(ListValue, CleanFieldKeepsFieldsApart)
{
    EXPECT_EQ(app::CleanField(L"a\tb\r\nc\nd\re"), L"a b  c d e");
    app::WatchEntry e{true, L"Cls", app::CleanField(L"two\tparts"), L"C:\\p.exe", app::CleanField(L"x\r\ny")};
    app::WatchEntry back = app::ParseListValue(app::FormatListValue(e));
    EXPECT_EQ(back.Signature, L"two parts");
    EXPECT_EQ(back.ProgramPath, L"C:\\p.exe");
    EXPECT_EQ(back.RunParams, L"x  y");
}

// Which lines of the file the list shows and which it keeps, without a window: the load's own
// cases through the form are LoadShowsEveryRowItTakesAndSavesEveryLineBack and
// LargeLoadComesOutAsAddingRowByRowDoes.
TEST(ListValue, SplitListLinesShowsRowsItTakesAndKeepsTheRest)
{
    const std::wstring longSignature(2040, L's');  // 2048 bytes in all: the file would give it back cut
    const struct {
        app::ListLine line;
        const wchar_t* shownAs;  // nullptr: kept as it stood
    } cases[] = {
        {{L"Item001", L"1\tStatic\tError\tC:\\A\\a.exe\t-auto\t2"}, L"1\tStatic\tError\tC:\\A\\a.exe\t-auto\t2"},
        {{L"Item002", L"0\tstatic\tERROR\tC:\\A\\a.exe\t"}, L"0\tstatic\tERROR\tC:\\A\\a.exe\t"},  // other case
        {{L"Item003", L"1\tStatic\tError\tC:\\A\\a.exe\tdup\t9"}, nullptr},  // same class, signature, path
        {{L"Item004", L"1\tStatic\tError\tc:\\a\\A.EXE\tcase"}, L"1\tStatic\tError\tc:\\a\\A.EXE\tcase"},  // path in other case
        {{L"Item005", L"1\t\tNoClass\tC:\\b.exe\t"}, nullptr},    // empty class
        {{L"Item006", L"1\tEdit\t\tC:\\b.exe\t"}, nullptr},       // empty signature
        {{L"Item007", L"1\tEdit\tNoPath\t\t"}, nullptr},           // empty path
        {{L"Item008", L"1\tEdit\t   \tC:\\b.exe\t"}, nullptr},    // a signature of blanks
        {{L"Item009", L"1\tC\t" + longSignature + L"\tC:\\long.exe\t"}, nullptr},  // too long
        {{L"Item010", L""}, nullptr},                                // empty value
        {{L"Item011", L"1\tKept\tBefore\tC:\\present.exe\t"}, nullptr},  // already in the list
        // Keys are read whatever their number and case; a key that names no row is kept.
        {{L"ITEM7", L"1\tEdit\tSeven\tC:\\7.exe\t"}, L"1\tEdit\tSeven\tC:\\7.exe\t"},
        {{L"Item", L"1\tEdit\tNoNumber\tC:\\n.exe\t"}, nullptr},
        {{L"Note", L"hand-written"}, nullptr},
        // Quotes go as the profile functions take them off one key's value.
        {{L"Item012", L"\"1\tEdit\tQuoted\tC:\\q.exe\tq\""}, L"1\tEdit\tQuoted\tC:\\q.exe\tq"},
        {{L"Item013", L"\"1\tEdit\tHalf\tC:\\h.exe\t"}, L"0\tEdit\tHalf\tC:\\h.exe\t"},  // "\"1" is no "1"
    };
    std::vector<app::ListLine> lines;
    std::vector<std::wstring> shown, kept;
    for (const auto& c : cases) {
        lines.push_back(c.line);
        (c.shownAs ? shown : kept).push_back(c.shownAs ? c.shownAs : c.line.Key + L"=" + c.line.Value);
    }
    std::unordered_set<std::wstring> present = {app::RowKey({true, L"Kept", L"Before", L"C:\\present.exe", L""})};

    const app::ListContent content = app::SplitListLines(lines, present);

    std::vector<std::wstring> values, keptLines;
    for (const app::WatchEntry& e : content.Rows)
        values.push_back(app::FormatListValue(e));
    for (const app::ListLine& l : content.Kept)
        keptLines.push_back(l.Key + L"=" + l.Value);
    EXPECT_EQ(values, shown);
    EXPECT_EQ(keptLines, kept);
    EXPECT_EQ(content.KeptRows(), kept.size() - 2) << L"\"Item\" and \"Note\" name no row";
    EXPECT_EQ(present.size(), shown.size() + 1) << L"the keys of the rows shown join those present";
}

// Fields holding a tab or a line break are cleaned as Add cleans them; the same row once cleaned
// is a repeat.
TEST(ListValue, SplitListLinesCleansFieldsBeforeComparing)
{
    std::unordered_set<std::wstring> present;
    const app::ListContent content =
        app::SplitListLines({{L"Item001", L"1\tEdit tab\tSig\tC:\\t.exe\tp\r\nq"}, {L"Item002", L"1\tEdit tab\tSig\tC:\\t.exe\t"}},
                            present);
    ASSERT_EQ(content.Rows.size(), 1u);
    EXPECT_EQ(app::FormatListValue(content.Rows[0]), L"1\tEdit tab\tSig\tC:\\t.exe\tp  q");
    ASSERT_EQ(content.Kept.size(), 1u);
    EXPECT_EQ(content.Kept[0].Key, L"Item002");
}

// A save numbers the rows from Item001 and the kept row lines on after them, so no two lines
// share a key, and writes every kept value as it stood.
TEST(ListValue, ListSectionLinesPutTheKeptLinesAfterTheRows)
{
    const std::vector<app::WatchEntry> rows = {{true, L"A", L"B", L"C:\\a.exe", L"-x", L"\thung=2"},
                                               {false, L"C", L"D", L"C:\\c.exe", L""}};
    const std::vector<app::ListLine> kept = {{L"Item002", L"1\t\tNoClass\tC:\\b.exe\t"},
                                             {L"Note", L"hand-written"},
                                             {L"item9", L"\"quoted\""}};
    EXPECT_EQ(app::ListSectionLines(rows, kept),
              (std::vector<std::wstring>{L"Item001=1\tA\tB\tC:\\a.exe\t-x\thung=2", L"Item002=0\tC\tD\tC:\\c.exe\t",
                                        L"Item003=1\t\tNoClass\tC:\\b.exe\t", L"Note=hand-written",
                                        L"Item004=\"quoted\""}));
    EXPECT_EQ(app::ListSectionLines({}, kept).front(), L"Item001=1\t\tNoClass\tC:\\b.exe\t");
    EXPECT_TRUE(app::ListSectionLines({}, {}).empty());
}

// A row's key is its class, signature and path, exact to the character, and nothing else.
TEST(ListValue, RowKeyTellsRowsApartByClassSignatureAndPath)
{
    const app::WatchEntry row{true, L"Static", L"Error", L"C:\\a.exe", L"-x", L"\t1"};
    const struct {
        app::WatchEntry other;
        bool same;
    } cases[] = {
        {{false, L"Static", L"Error", L"C:\\a.exe", L"-y", L""}, true},
        {{true, L"static", L"Error", L"C:\\a.exe", L"-x"}, false},
        {{true, L"Static", L"error", L"C:\\a.exe", L"-x"}, false},
        {{true, L"Static", L"Error", L"C:\\A.exe", L"-x"}, false},
        {{true, L"Static", L"Error", L"C:\\a.exe ", L"-x"}, false},
        // A field's end moved to the next field is another row.
        {{true, L"StaticE", L"rror", L"C:\\a.exe", L"-x"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(app::FormatListValue(c.other));
        EXPECT_EQ(app::RowKey(c.other) == app::RowKey(row), c.same);
    }
}

TEST_F(ListFileTest, ReadListFileGivesEveryLineOfTheSectionAsTheFileHoldsIt)
{
    WriteFile("[Other]\r\nItem001=no\r\n[Item]\r\n"
              "Item001=1\tStatic\tError\tC:\\A\\a.exe\t-auto\r\n"
              "Item002=1\tStatic\tError\tC:\\A\\a.exe\tdup\textra\r\n"
              "Item003=1\t\tNoClass\tC:\\b.exe\t\r\n"
              "Item005=1\tLate\tLate\tC:\\late.exe\t\r\n"  // after the missing Item004
              " item004 = \r\n"                              // empty, out of order, blanks around
              "Item002=\"1\tDup\tKey\tC:\\d.exe\t\"\r\n");    // a key again, quoted
    const app::ListFileRead read = app::ReadListFile(util::FromUtf8(SuiteListFile()));
    EXPECT_EQ(read.Error, 0u);
    // Blanks around a value go, a trailing tab with them, as the profile functions give it.
    std::vector<std::string> lines;
    for (const app::ListLine& l : read.Lines)
        lines.push_back(util::Utf8(l.Key + L"=" + l.Value));
    EXPECT_EQ(lines, (std::vector<std::string>{"Item001=1\tStatic\tError\tC:\\A\\a.exe\t-auto",
                                               "Item002=1\tStatic\tError\tC:\\A\\a.exe\tdup\textra",
                                               "Item003=1\t\tNoClass\tC:\\b.exe", "Item005=1\tLate\tLate\tC:\\late.exe",
                                               "item004=", "Item002=\"1\tDup\tKey\tC:\\d.exe\t\""}));
    DeleteFileA(SuiteListFile().c_str());
    const app::ListFileRead none = app::ReadListFile(util::FromUtf8(SuiteListFile()));
    EXPECT_TRUE(none.Lines.empty());
    EXPECT_EQ(none.Error, 0u) << "a list that is not there is an empty list";
}

TEST_F(ListFileTest, FirstRunWithoutFileThenTwoRowsSaved)
{
    MainWindowFixture form(OnTheTestsFiles());
    EXPECT_EQ(form->RowList->RowCount(), 0);
    form->Dog().Rows().Add(L"Static", L"Error", L"C:\\Server\\server.exe", L"-auto", true);
    form->Dog().Rows().Add(L"Edit", L"Timeout", L"D:\\Tools\\agent.exe", L"", false);
    form->Dog().Save();
    EXPECT_EQ(Value(1), "1\tStatic\tError\tC:\\Server\\server.exe\t-auto");
    EXPECT_EQ(Value(2), "0\tEdit\tTimeout\tD:\\Tools\\agent.exe\t");
    EXPECT_EQ(Value(3), "<none>");
    EXPECT_NE(FileText().find("[Item]"), std::string::npos);
}

TEST_F(ListFileTest, EmptyFileOrNoSectionGivesEmptyList)
{
    for (const char* text : {"", "[Other]\r\nItem001=1\tA\tB\tC\tD\r\n", "[Item]\r\n"}) {
        WriteFile(text);
        MainWindowFixture form(OnTheTestsFiles());
        EXPECT_EQ(form->RowList->RowCount(), 0) << text;
    }
}

// A hand-edited list: gaps in the numbering, rows the list refuses, a repeat. Every row the list
// takes shows; every line the file held is in it after the save, the rows shown first.
TEST_F(ListFileTest, LoadShowsEveryRowItTakesAndSavesEveryLineBack)
{
    const std::string local = vktest::LocalText();
    WriteFile("[Item]\r\n"
              "Item001=1\tStatic\tError\tC:\\A\\a.exe\t-auto\r\n"
              "Item002=0\tstatic\tERROR\tC:\\A\\a.exe\t\r\n"           // other case: a row of its own
              "Item003=true\tStatic\tError\tC:\\A\\a.exe\tdup\r\n"      // repeat of row 1: kept unshown
              "Item004=1\tStatic\tError\tc:\\a\\A.EXE\tcase\r\n"        // path in other case: shown
              "Item005=1\t\tNoClass\tC:\\b.exe\t\r\n"                   // empty class: kept unshown
              "Item006=01\tEdit\t" + local + "\tC:\\c.exe\tp\textra\tmore\r\n"
              "Item007=1\tEdit\tNoPath\r\n"                             // missing path: kept unshown
              "Item008=\r\n"                                            // empty: kept, reading goes on
              "Item009=1\tLate\tLate\tC:\\late.exe\t\r\n"
              "Item011=1\tGap\tGap\tC:\\gap.exe\t\r\n");              // after the missing Item010
    std::string saved;
    {
        MainWindowFixture form(OnTheTestsFiles());
        const std::vector<std::string> expected = {
            "0|1\tStatic\tError\tC:\\A\\a.exe\t-auto",
            "0|0\tstatic\tERROR\tC:\\A\\a.exe\t",
            "0|1\tStatic\tError\tc:\\a\\A.EXE\tcase",
            // The sixth field (the row's options) and what follows it are kept as they were read.
            "0|0\tEdit\t" + local + "\tC:\\c.exe\tp\textra\tmore",
            "0|1\tLate\tLate\tC:\\late.exe\t",
            "0|1\tGap\tGap\tC:\\gap.exe\t",
        };
        EXPECT_EQ(Rows(*form), expected);
        // Earlier values are offered once without regard to case, spelled as first met; empty ones too.
        EXPECT_EQ(Items(*form->ClassBox), (std::vector<std::string>{"Static", "", "Edit", "Late", "Gap"}));
        EXPECT_EQ(Items(*form->SignatureBox),
                  (std::vector<std::string>{"Error", "NoClass", local, "NoPath", "", "Late", "Gap"}));
        const std::string journal = vktest::ReadFileBytes(vktest::JournalFileOf(SuiteListFile()));
        EXPECT_NE(journal.find("\tstarted\t"), std::string::npos) << journal;
        EXPECT_NE(journal.find("\t4 rows kept but not shown\t"), std::string::npos) << journal;

        // The save numbers the rows shown from Item001 and the kept lines on after them.
        form->Dog().Save();
        saved = FileText();
        EXPECT_EQ(Value(4), "0\tEdit\t" + local + "\tC:\\c.exe\tp\textra\tmore");
        EXPECT_EQ(Value(6), "1\tGap\tGap\tC:\\gap.exe\t");
        EXPECT_EQ(Value(7), "true\tStatic\tError\tC:\\A\\a.exe\tdup");
        EXPECT_EQ(Value(8), "1\t\tNoClass\tC:\\b.exe");
        EXPECT_EQ(Value(9), "1\tEdit\tNoPath");
        EXPECT_EQ(Value(10), "");
        EXPECT_EQ(Value(11), "<none>");
    }
    // The next start shows the same and keeps the same: the file stays as it is.
    MainWindowFixture again(OnTheTestsFiles());
    EXPECT_EQ(again->RowList->RowCount(), 6);
    SendMessageW(again->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(FileText(), saved);
}

TEST_F(ListFileTest, LargeLoadComesOutAsAddingRowByRowDoes)
{
    // Duplicates far apart, rows and values that differ only in case, local text: the load
    // decides on the values it read, and must agree with the list's and the boxes' own answers.
    const std::string local = vktest::LocalText();
    std::wstring wideUpper = util::FromUtf8(local);
    CharUpperBuffW(wideUpper.data(), static_cast<DWORD>(wideUpper.size()));
    const std::string upper = util::Utf8(wideUpper);
    const std::wstring wideLocal = util::FromUtf8(local);
    const std::wstring classes[] = {L"Static", L"STATIC", L"Edit " + wideLocal, L"EDIT " + wideUpper};
    const std::wstring paths[] = {L"C:\\a.exe", L"c:\\A.exe", L"C:\\" + wideLocal + L".exe"};
    std::vector<app::WatchEntry> values;
    for (int i = 0; i < 1500; ++i)  // the triples repeat every 300 rows
        values.push_back({i % 2 == 0, classes[i % 4], L"Err " + std::to_wstring(i % 25) + (i % 2 ? wideUpper : wideLocal),
                          paths[i % 3], std::to_wstring(i)});

    MainWindowFixture expected(OnTheTestsFiles());
    for (const app::WatchEntry& v : values)
        AddAsTheWindowDoes(*expected, v);
    std::string file = "[Item]\r\n";
    for (size_t i = 0; i < values.size(); ++i)
        file += util::Utf8(app::ListKey(static_cast<int>(i) + 1) + L"=" + app::FormatListValue(values[i])) + "\r\n";
    WriteFile(file);

    MainWindowFixture loaded(OnTheTestsFiles());
    EXPECT_EQ(loaded->RowList->RowCount(), 300);
    EXPECT_EQ(Rows(*loaded), Rows(*expected));
    EXPECT_EQ(Items(*loaded->ClassBox), Items(*expected->ClassBox));
    EXPECT_EQ(Items(*loaded->SignatureBox), Items(*expected->SignatureBox));
}

// The load reads the section at once, line by line: each row line gives its value as the profile
// functions give that key's value (blanks around it and one pair of quotes gone), and a save
// writes back every line it did not show.
TEST_F(ListFileTest, LoadReadsEachLineAsTheProfileFunctionsGiveItsValue)
{
    const std::string local = vktest::LocalText();
    const std::string longValue = "1\tEdit\t" + std::string(2100, 'x') + "\tC:\\l.exe";
    const struct {
        std::string file;
        std::vector<std::string> rows;  // as FormatListValue gives them
        std::vector<std::string> keptAfterSave;  // the lines after the rows, as the save writes them
    } cases[] = {
        // Keys in other case and with blanks, a repeated key (each line a row), a value holding
        // "=", trailing blanks; another section's keys are no rows.
        {"[Item]\r\n item001 = 1\tStatic\tError\tC:\\a.exe\t-x  \r\nITEM002=0\tEdit\t" + local +
             "\tC:\\b.exe\tk=v\r\nItem002=1\tDup\tKey\tC:\\c.exe\t\r\nItem003=1\tE\tF\tC:\\d.exe\t\t\r\n"
             "[Other]\r\nItem004=1\tO\tO\tC:\\o.exe\t\r\n",
         {"1\tStatic\tError\tC:\\a.exe\t-x", "0\tEdit\t" + local + "\tC:\\b.exe\tk=v", "1\tDup\tKey\tC:\\c.exe\t",
          "1\tE\tF\tC:\\d.exe\t"},
         {}},
        // Quoted values.
        {"[Item]\r\nItem001=\"0\tEdit\tQuoted\tC:\\q.exe\tq\"\r\nItem002='1\tEdit\tSingle\tC:\\s.exe\t'\r\n"
         "Item003=\"1\tEdit\tHalf\tC:\\h.exe\t\r\n",
         {"0\tEdit\tQuoted\tC:\\q.exe\tq", "1\tEdit\tSingle\tC:\\s.exe\t", "0\tEdit\tHalf\tC:\\h.exe\t"},
         {}},
        // A value longer than the profile functions give whole: not shown cut, kept whole.
        {"[Item]\r\nItem001=" + longValue + "\r\nItem002=1\tA\tB\tC:\\m.exe\t\r\n",
         {"1\tA\tB\tC:\\m.exe\t"},
         {"Item002=" + longValue}},
        // A comment and a line without "=" are no keys: a save cannot write them back.
        {"[Item]\r\n; a note\r\nItem001=1\tA\tB\tC:\\n.exe\t\r\nloose line\r\nItem002=1\tC\tD\tC:\\p.exe\t\r\n",
         {"1\tA\tB\tC:\\n.exe\t", "1\tC\tD\tC:\\p.exe\t"},
         {}},
        // A key outside ASCII names no row; it is kept with its own key.
        {"[Item]\r\nItem001=1\tA\tB\tC:\\n.exe\t\r\n" + local + "=1\tX\tY\tC:\\x.exe\t\r\nItem002=1\tC\tD\tC:\\p.exe\t\r\n",
         {"1\tA\tB\tC:\\n.exe\t", "1\tC\tD\tC:\\p.exe\t"},
         {local + "=1\tX\tY\tC:\\x.exe"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 60));
        DeleteFileA(SuiteListFile().c_str());
        WriteFile(c.file);
        MainWindowFixture loaded(OnTheTestsFiles());
        std::vector<std::string> rows;
        for (int i = 0; i < loaded->RowList->RowCount(); ++i)
            rows.push_back(util::Utf8(app::FormatListValue(loaded->Dog().Rows()[i].Entry)));
        EXPECT_EQ(rows, c.rows);
        loaded->Dog().Save();
        std::vector<std::string> kept;
        for (const std::wstring& line : util::IniFile(util::FromUtf8(SuiteListFile())).ReadSectionValues(app::kListSection))
            kept.push_back(util::Utf8(line));
        kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(std::min(kept.size(), rows.size())));
        EXPECT_EQ(kept, c.keptAfterSave);
    }
}

TEST_F(ListFileTest, SaveAndLoadGiveTheSameRows)
{
    const std::wstring local = util::FromUtf8(vktest::LocalText());
    std::vector<std::string> saved;
    {
        MainWindowFixture form(OnTheTestsFiles());
        form->Dog().Rows().Add(L"Static", local, L"C:\\Server\\server.exe", L"-auto " + local, true);
        form->Dog().Rows().Add(L"Edit", L"Timeout", L"D:\\Tools\\agent.exe", L"", false);
        form->Dog().Rows().Add(L"Button", L"x", L"E:\\" + local + L".exe", L"a=\"b c\"", true);
        for (int restart = 0; restart < 7; ++restart)
            form->Dog().Rows().RaiseCount(form->Dog().Rows()[0].Id);
        saved = Rows(*form);
        saved[0].replace(0, 1, "0");  // counters are not stored
        form->Dog().Save();
    }
    MainWindowFixture form(OnTheTestsFiles());
    EXPECT_EQ(Rows(*form), saved);
}

TEST_F(ListFileTest, ThousandRowsReachItem1000)
{
    {
        MainWindowFixture form(OnTheTestsFiles());
        for (int i = 1; i <= 1000; ++i)
            form->Dog().Rows().Add(L"C", L"S", L"C:\\p" + std::to_wstring(i) + L".exe", L"", true);
        form->Dog().Save();
    }
    EXPECT_EQ(Value(999), "1\tC\tS\tC:\\p999.exe\t");
    EXPECT_EQ(Value(1000), "1\tC\tS\tC:\\p1000.exe\t");
    MainWindowFixture form(OnTheTestsFiles());
    ASSERT_EQ(form->RowList->RowCount(), 1000);
    EXPECT_EQ(vktest::ListViewText(form->RowList->Handle(), 999, 3), "C:\\p1000.exe");
}

TEST_F(ListFileTest, ShrunkListLeavesNoStaleKeysAndKeepsOtherSections)
{
    WriteFile("[Mine]\r\nkeep=yes\r\n[Item]\r\n"
              "Item001=1\tA\tS\tC:\\1.exe\t\r\nItem002=1\tA\tS\tC:\\2.exe\t\r\nItem003=1\tA\tS\tC:\\3.exe\t\r\n"
              "Item004=1\tA\tS\tC:\\4.exe\t\r\nItem005=1\tA\tS\tC:\\5.exe\t\r\n");
    MainWindowFixture form(OnTheTestsFiles());
    form->Dog().Rows().Remove(form->Dog().Rows()[0].Id);
    form->Dog().Rows().Remove(form->Dog().Rows()[2].Id);
    form->Dog().Save();
    EXPECT_EQ(Value(1), "1\tA\tS\tC:\\2.exe\t");
    EXPECT_EQ(Value(2), "1\tA\tS\tC:\\3.exe\t");
    EXPECT_EQ(Value(3), "1\tA\tS\tC:\\5.exe\t");
    EXPECT_EQ(Value(4), "<none>");
    char keep[16];
    GetPrivateProfileStringA("Mine", "keep", "", keep, sizeof keep, SuiteListFile().c_str());
    EXPECT_STREQ(keep, "yes");
}

// Deleting every row must empty the section: rows left in the file would come back at the next start.
TEST_F(ListFileTest, EmptiedListLeavesNoRowsAndKeepsOtherSections)
{
    WriteFile("[Mine]\r\nkeep=yes\r\n[Item]\r\nItem001=1\tA\tS\tC:\\1.exe\t\r\nItem002=0\tB\tT\tC:\\2.exe\t\r\n");
    {
        MainWindowFixture form(OnTheTestsFiles());
        ASSERT_EQ(form->RowList->RowCount(), 2);
        while (form->RowList->RowCount() > 0)
            form->Dog().Rows().Remove(form->Dog().Rows()[0].Id);
        form->Dog().Save();
    }
    EXPECT_EQ(Value(1), "<none>");
    EXPECT_EQ(Value(2), "<none>");
    char keep[16];
    GetPrivateProfileStringA("Mine", "keep", "", keep, sizeof keep, SuiteListFile().c_str());
    EXPECT_STREQ(keep, "yes");
    MainWindowFixture form(OnTheTestsFiles());
    EXPECT_EQ(form->RowList->RowCount(), 0);
}

TEST_F(ListFileTest, AddEntryRefusesIncompleteDuplicateAndOverlongRows)
{
    MainWindowFixture form(OnTheTestsFiles());
    auto* list = form->RowList.get();
    form->Dog().Rows().Add(L"C", L"S", L"P", L"", true);
    form->Dog().Rows().Add(L"", L"S", L"P2", L"", true);
    form->Dog().Rows().Add(L"C", L"", L"P2", L"", true);
    form->Dog().Rows().Add(L"C", L"S", L"", L"", true);
    form->Dog().Rows().Add(L"C", L"S", L"P", L"other", false);  // duplicate: the first row stays as it was
    // A value the profile functions would cut: refused rather than read back shortened.
    form->Dog().Rows().Add(L"C", std::wstring(2040, L's'), L"P3", L"", true);  // 2048 bytes in all
    form->Dog().Rows().Add(L"C", std::wstring(2039, L'x'), L"P4", L"", true);  // 2047 bytes: fits
    // A UI Automation control type that does not exist would never be read; UIA's own names are.
    form->Dog().Rows().Add(L"UIA:Label", L"S", L"P5", L"", true);
    form->Dog().Rows().Add(L"uia:TEXT", L"S", L"P6", L"", true);
    ASSERT_EQ(list->RowCount(), 3);
    EXPECT_EQ(app::FormatListValue(form->Dog().Rows()[0].Entry), L"1\tC\tS\tP\t");
    EXPECT_EQ(form->Dog().Rows()[1].Entry.Signature.size(), 2039u);
    EXPECT_EQ(app::FormatListValue(form->Dog().Rows()[2].Entry), L"1\tuia:TEXT\tS\tP6\t");
}

TEST_F(ListFileTest, TabsAndLineBreaksNeverShiftFields)
{
    {
        MainWindowFixture form(OnTheTestsFiles());
        form->Dog().Rows().Add(L"Cls", L"one\ttwo", L"C:\\p.exe", L"a\r\nb\tc", true);
        EXPECT_EQ(form->Dog().Rows()[0].Entry.Signature, L"one two");
        form->Dog().Save();
    }
    MainWindowFixture form(OnTheTestsFiles());
    ASSERT_EQ(form->RowList->RowCount(), 1);
    app::WatchEntry e = form->Dog().Rows()[0].Entry;
    EXPECT_EQ(e.ControlClass, L"Cls");
    EXPECT_EQ(e.Signature, L"one two");
    EXPECT_EQ(e.ProgramPath, L"C:\\p.exe");
    EXPECT_EQ(e.RunParams, L"a  b c");
}

TEST_F(ListFileTest, FailedSaveKeepsTheOldFileAndSaysWhere)
{
    const std::string old = "[Item]\r\nItem001=1\tA\tS\tC:\\old.exe\t\r\n";
    WriteFile(old);
    MainWindowFixture form(OnTheTestsFiles());
    form->Dog().Rows().Add(L"B", L"T", L"C:\\new.exe", L"", true);
    SetFileAttributesA(SuiteListFile().c_str(), FILE_ATTRIBUTE_READONLY);

    std::string message;
    try {
        form->Dog().Save();
    } catch (const util::IniWriteError& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "Unable to write to " + SuiteListFile());
    EXPECT_EQ(FileText(), old);
    EXPECT_EQ(TempFilesOf(SuiteListFile()), std::vector<std::string>{}) << "nothing of the attempt is left";

    SetFileAttributesA(SuiteListFile().c_str(), FILE_ATTRIBUTE_NORMAL);
    form->Dog().Save();
    EXPECT_EQ(Value(2), "1\tB\tT\tC:\\new.exe\t");
}

// The new list is written beside the file and put in its place in one step: when that step is
// refused (another program holds the file and lets nobody replace it), the file keeps its old
// bytes and the attempt leaves nothing behind.
TEST_F(ListFileTest, RefusedReplaceKeepsTheOldBytesAndNoTempFile)
{
    const std::string old = "[Mine]\r\nkeep=yes\r\n[Item]\r\nItem001=1\tA\tS\tC:\\old.exe\t\r\n";
    WriteFile(old);
    MainWindowFixture form(OnTheTestsFiles());
    form->Dog().Rows().Add(L"B", L"T", L"C:\\new.exe", L"", true);

    std::string message;
    {
        // Readers and writers are let in, but nobody may delete or replace the file.
        const util::FileHandle holder(CreateFileA(SuiteListFile().c_str(), GENERIC_READ,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(holder);
        try {
            form->Dog().Save();
        } catch (const util::IniWriteError& e) {
            message = e.what();
        }
        EXPECT_EQ(FileText(), old);
    }
    EXPECT_EQ(message, "Unable to write to " + SuiteListFile());
    EXPECT_EQ(TempFilesOf(SuiteListFile()), std::vector<std::string>{}) << "nothing of the attempt is left";
    form->Dog().Save();
    EXPECT_EQ(Value(2), "1\tB\tT\tC:\\new.exe\t");
}

TEST_F(ListFileTest, StaleTempFilesOfThisListGoAtTheNextSave)
{
    const std::string folder = SuiteListFile().substr(0, SuiteListFile().find_last_of('\\') + 1);
    const std::vector<std::string> stale = {util::Utf8(app::ListTempName(util::FromUtf8(SuiteListFile()), 0x1A2B)),
                                            util::Utf8(app::ListTempName(util::FromUtf8(SuiteListFile()), 7))};
    // What a cut-short save leaves: a part of the new list.
    for (const std::string& name : stale)
        vktest::WriteFileBytes(name, "[Item]\r\nItem001=1\tA\tS\tC:\\half");
    const std::vector<std::string> others = {folder + "Other.ini.vk12.tmp", SuiteListFile() + ".vk12.tmp.bak",
                                             folder + "vkl12AB.tmp"};
    for (const std::string& name : others)
        vktest::WriteFileBytes(name, "not ours");

    MainWindowFixture form(OnTheTestsFiles());
    form->Dog().Rows().Add(L"B", L"T", L"C:\\new.exe", L"", true);
    form->Dog().Save();

    EXPECT_EQ(TempFilesOf(SuiteListFile()), std::vector<std::string>{});
    for (const std::string& name : others) {
        EXPECT_EQ(vktest::ReadFileBytes(name), "not ours") << name;
        DeleteFileA(name.c_str());
    }
    EXPECT_EQ(Value(1), "1\tB\tT\tC:\\new.exe\t");
}

// A folder that takes no new file: here the list's name is so long that the temp file's name,
// longer still, is more than a file system allows, while the list itself (in a folder short
// enough for the profile functions' MAX_PATH) can be written.
TEST_F(ListFileTest, WrittenInPlaceWhenNoTempFileCanBeMade)
{
    const std::string list = "C:\\" + std::string(246, 'l') + ".ini";
    vktest::WriteFileBytes(list, "[Mine]\r\nkeep=yes\r\n[Item]\r\nItem001=1\tA\tS\tC:\\old.exe\t\r\n"
                                      "Item002=1\tA\tS\tC:\\gone.exe\t\r\n");
    const std::string temp = util::Utf8(app::ListTempName(util::FromUtf8(list), 1));
    ASSERT_EQ(CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE)
        << "the folder should take no temp file";

    app::SaveListFile(util::FromUtf8(list), {{true, L"B", L"T", L"C:\\new.exe", L"-p"}});

    const std::string text = vktest::ReadFileBytes(list);
    EXPECT_NE(text.find("[Mine]\r\nkeep=yes"), std::string::npos) << text;
    EXPECT_NE(text.find("Item001=1\tB\tT\tC:\\new.exe\t-p"), std::string::npos) << text;
    EXPECT_EQ(text.find("Item002"), std::string::npos) << text;
    EXPECT_EQ(TempFilesOf(list), std::vector<std::string>{});

    // Read-only, the list cannot be written in place either, and says so.
    SetFileAttributesA(list.c_str(), FILE_ATTRIBUTE_READONLY);
    std::string message;
    try {
        app::SaveListFile(util::FromUtf8(list), {});
    } catch (const util::IniWriteError& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "Unable to write to " + list);
    EXPECT_EQ(vktest::ReadFileBytes(list), text);
    SetFileAttributesA(list.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(list.c_str());
}

// The save failed: the close says why, naming the file, and asks whether to close anyway, with
// No as the default. No keeps the window and the next close tries again; Yes closes without
// saving.
TEST_F(ListFileTest, FailedSaveAtCloseAsksWhetherToCloseWithoutSaving)
{
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "no" : "yes");
        const std::string old = "[Item]\r\n";
        WriteFile(old);
        MainWindowFixture form(OnTheTestsFiles());
        form->Show();
        form->Dog().Rows().Add(L"B", L"T", L"C:\\new.exe", L"", true);
        SetFileAttributesA(SuiteListFile().c_str(), FILE_ATTRIBUTE_READONLY);
        std::vector<std::string> reports;
        vcl::Application->OnException = [&](const std::exception& e) { reports.push_back(e.what()); };
        {
            vktest::MessageBoxAnswer box(answer);
            SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
            ASSERT_TRUE(box.Answered()) << "no question came up";
            EXPECT_NE(box.Text().find(util::FromUtf8("Unable to write to " + SuiteListFile())), std::wstring::npos)
                << util::Utf8(box.Text());
            EXPECT_EQ(box.DefaultButton(), IDNO);
        }
        EXPECT_EQ(FileText(), old);
        SetFileAttributesA(SuiteListFile().c_str(), FILE_ATTRIBUTE_NORMAL);
        if (answer == IDYES) {
            EXPECT_FALSE(IsWindowVisible(form->Handle()));
            EXPECT_EQ(form->Tray, nullptr);
        } else {
            EXPECT_TRUE(IsWindowVisible(form->Handle()));
            EXPECT_NE(form->Tray, nullptr);
            SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
            EXPECT_FALSE(IsWindowVisible(form->Handle()));
            EXPECT_EQ(Value(1), "1\tB\tT\tC:\\new.exe\t");
        }
        vcl::Application->OnException = nullptr;
        EXPECT_EQ(reports, std::vector<std::string>{});
    }
}

TEST_F(ListFileTest, CloseWritesTheListWithoutAQuestionWhenTheSaveWorks)
{
    MainWindowFixture form(OnTheTestsFiles());
    form->Show();
    form->Dog().Rows().Add(L"B", L"T", L"C:\\new.exe", L"", true);
    SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(form->Handle()));
    EXPECT_EQ(Value(1), "1\tB\tT\tC:\\new.exe\t");
}

// Log-off and shut-down, as the system sends them: the question is answered yes at once, and
// the list is on disk before the end-session message returns, even rows never saved before.
TEST_F(ListFileTest, SessionEndSavesTheList)
{
    WriteFile("[Item]\r\nItem001=1\tA\tS\tC:\\old.exe\t\r\n");
    MainWindowFixture form(OnTheTestsFiles());
    form->Dog().Rows().Add(L"B", L"T", L"C:\\new.exe", L"", true);

    EXPECT_EQ(SendMessageW(form->Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    EXPECT_EQ(Value(2), "<none>") << "the question alone writes nothing";
    SendMessageW(form->Handle(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    EXPECT_EQ(Value(2), "<none>") << "a session end that was called off writes nothing";
    SendMessageW(form->Handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(Value(1), "1\tA\tS\tC:\\old.exe\t");
    EXPECT_EQ(Value(2), "1\tB\tT\tC:\\new.exe\t");

    // A list that cannot be written keeps the session end quiet: nobody is there to answer.
    form->Dog().Rows().Add(L"C", L"U", L"C:\\third.exe", L"", true);
    SetFileAttributesA(SuiteListFile().c_str(), FILE_ATTRIBUTE_READONLY);
    std::vector<std::string> reports;
    vcl::Application->OnException = [&](const std::exception& e) { reports.push_back(e.what()); };
    SendMessageW(form->Handle(), WM_ENDSESSION, TRUE, 0);
    vcl::Application->OnException = nullptr;
    EXPECT_EQ(reports, std::vector<std::string>{});
    EXPECT_EQ(Value(3), "<none>");
}

// ---------------------------------------------------------------- a list another program holds

// The list as another program (a backup, a virus scanner) holds it: open, sharing nothing.
util::FileHandle HoldList()
{
    return util::FileHandle(CreateFileA(SuiteListFile().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

TEST_F(ListFileTest, AListHeldForAMomentAtStartIsReadOnceItIsFree)
{
    WriteFile("[Item]\r\nItem001=1\tA\tB\tC:\\a.exe\t\r\n");
    util::FileHandle held = HoldList();
    ASSERT_TRUE(held);
    // Let go of by the other program while the start waits for it.
    vktest::Thread release([&] {
        Sleep(1500);
        held.reset();
    });
    MainWindowFixture form(OnTheTestsFiles());
    release.Join();
    EXPECT_EQ(form->Dog().Rows().ReadError(), 0u);
    EXPECT_EQ(form->RowList->RowCount(), 1);
}

// Held the whole start: the window says why the list is empty, every change is refused with the
// reason, and neither a log-off nor the close writes the file.
TEST_F(ListFileTest, AListHeldTheWholeStartIsNeverWrittenOver)
{
    const std::string bytes = "[Item]\r\nItem001=1\tA\tB\tC:\\a.exe\t\r\n[Settings]\r\nRestartLimit=3\r\n";
    WriteFile(bytes);
    util::FileHandle held = HoldList();
    ASSERT_TRUE(held);
    const ULONGLONG start = GetTickCount64();
    MainWindowFixture form(OnTheTestsFiles());
    const ULONGLONG waited = GetTickCount64() - start;
    // Free again from here on: whatever the window writes now would reach the file.
    held.reset();
    EXPECT_GE(waited, app::kListReadPatienceMs) << "tried again before giving up";
    EXPECT_EQ(form->Dog().Rows().ReadError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(form->RowList->RowCount(), 0);

    form->Dog().Clock = [] { return vktest::At(12, 30, 30); };
    form->Tick();
    EXPECT_EQ(form->Caption(), L"12:30:30 监控列表无法读取");
    EXPECT_NE(form->Tray->Hint().find(L"\n监控列表无法读取"), std::wstring::npos);
    const std::string reason = app::Utf8(app::SystemErrorText(ERROR_SHARING_VIOLATION));
    const std::string journal = vktest::ReadFileBytes(vktest::JournalFileOf(SuiteListFile()));
    EXPECT_NE(journal.find("\tlist-unreadable\t" + SuiteListFile() + "\t" + reason + "\t"),
              std::string::npos)
        << journal;

    // A row that entered without the buttons, for Modify, Delete and the row menu to act on.
    form->Dog().Rows().Add(L"Static", L"Error", L"C:\\a.exe", L"", true);
    form->RowList->SetSelected(0);
    form->ProgramBox->SetItemIndex(form->ProgramBox->Add(L"C:\\b.exe"));
    form->ClassBox->SetCaption(L"Edit");
    form->SignatureBox->SetCaption(L"Fail");
    const struct {
        const char* name;
        std::function<void()> act;
    } changes[] = {
        {"add", [&] { form->AddClicked(); }},
        {"modify", [&] { form->ModifyClicked(); }},
        {"delete", [&] { form->DeleteClicked(); }},
        {"row option", [&] { form->Menus->HungOptionClick(0); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        vktest::MessageBoxAnswer box(IDOK);
        change.act();
        ASSERT_TRUE(box.Answered());
        EXPECT_NE(box.Text().find(util::FromUtf8(SuiteListFile())), std::wstring::npos) << util::Utf8(box.Text());
        EXPECT_NE(box.Text().find(app::SystemErrorText(ERROR_SHARING_VIOLATION)), std::wstring::npos);
        ASSERT_EQ(form->RowList->RowCount(), 1);
        EXPECT_EQ(app::FormatListValue(form->Dog().Rows()[0].Entry), L"1\tStatic\tError\tC:\\a.exe\t");
        EXPECT_EQ(FileText(), bytes);
    }

    SendMessageW(form->Handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(FileText(), bytes) << "log-off";
    SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(form->Tray, nullptr) << "closed without a question";
    EXPECT_EQ(FileText(), bytes) << "close";
}

// A list that is not there is an empty list to fill, as on a first run: no wait, no refusal.
TEST_F(ListFileTest, AMissingListIsAnEmptyListThatSaves)
{
    const ULONGLONG start = GetTickCount64();
    MainWindowFixture form(OnTheTestsFiles());
    EXPECT_LT(GetTickCount64() - start, app::kListReadPatienceMs);
    EXPECT_EQ(form->Dog().Rows().ReadError(), 0u);
    form->Dog().Clock = [] { return vktest::At(12, 30, 30); };
    form->Tick();
    EXPECT_EQ(form->Caption(), L"12:30:30 监控状态");
    form->ProgramBox->SetItemIndex(form->ProgramBox->Add(L"C:\\b.exe"));
    form->ClassBox->SetCaption(L"Edit");
    form->SignatureBox->SetCaption(L"Fail");
    form->AddClicked();
    EXPECT_EQ(Value(1), "1\tEdit\tFail\tC:\\b.exe\t");
}

}  // namespace
