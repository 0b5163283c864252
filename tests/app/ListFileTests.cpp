#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/WatchList.h"
#include "tests/app/AppTestSupport.h"
#include "vcl/IniFiles.h"

namespace {

using apptest::ListFile;
using apptest::MakeForm;

class ListFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetFileAttributesA(ListFile().c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(ListFile().c_str());
    }
    void TearDown() override { SetUp(); }

    static void WriteFile(const std::string& text) { testsupport::WriteFileBytes(ListFile(), text); }
    static std::string FileText() { return testsupport::ReadFileBytes(ListFile()); }
    // The value as it stands in the file: the profile functions would drop a trailing tab.
    static std::string Value(int n)
    {
        const std::string text = FileText();
        const std::string key = "\n" + app::ListKey(n) + "=";
        size_t at = text.find(key);
        if (at == std::string::npos)
            return "<none>";
        at += key.size();
        return text.substr(at, text.find("\r\n", at) - at);
    }
};

std::vector<std::string> Rows(const app::TForm_Main& form)
{
    std::vector<std::string> rows;
    for (int i = 0; i < form.List_InfoUsed->Count(); ++i)
        rows.push_back(form.List_InfoUsed->Caption(i) + "|" + app::FormatListValue(form.Row(i)));
    return rows;
}

std::vector<std::string> Items(const vcl::TComboBox& box)
{
    std::vector<std::string> items;
    for (int i = 0; i < box.Count(); ++i)
        items.push_back(box.Item(i));
    return items;
}

TEST(ListValue, KeysAndLayout)
{
    EXPECT_EQ(app::ListKey(1), "Item001");
    EXPECT_EQ(app::ListKey(999), "Item999");
    EXPECT_EQ(app::ListKey(1000), "Item1000");
    EXPECT_EQ(app::FormatListValue({true, "Static", "Error", "C:\\Server\\server.exe", "-auto"}),
              "1\tStatic\tError\tC:\\Server\\server.exe\t-auto");
    EXPECT_EQ(app::FormatListValue({false, "Edit", "Timeout", "D:\\Tools\\agent.exe", ""}),
              "0\tEdit\tTimeout\tD:\\Tools\\agent.exe\t");
}

TEST(ListValue, FlagIsCheckedOnlyForExactlyOne)
{
    for (const char* flag : {"1", "0", "", "01", "true", " 1"}) {
        app::WatchEntry e = app::ParseListValue(std::string(flag) + "\tC\tS\tP\tR");
        EXPECT_EQ(e.Enabled, std::string(flag) == "1") << '"' << flag << '"';
        EXPECT_EQ(e.RunParams, "R");
    }
}

TEST(ListValue, CleanFieldKeepsFieldsApart)
{
    EXPECT_EQ(app::CleanField("a\tb\r\nc\nd\re"), "a b  c d e");
    app::WatchEntry e{true, "Cls", app::CleanField("two\tparts"), "C:\\p.exe", app::CleanField("x\r\ny")};
    app::WatchEntry back = app::ParseListValue(app::FormatListValue(e));
    EXPECT_EQ(back.Signature, "two parts");
    EXPECT_EQ(back.ProgramPath, "C:\\p.exe");
    EXPECT_EQ(back.RunParams, "x  y");
}

TEST_F(ListFileTest, FirstRunWithoutFileThenTwoRowsSaved)
{
    auto form = MakeForm();
    EXPECT_EQ(form->List_InfoUsed->Count(), 0);
    form->AddEntry(form->List_InfoUsed.get(), "Static", "Error", "C:\\Server\\server.exe", "-auto", true);
    form->AddEntry(form->List_InfoUsed.get(), "Edit", "Timeout", "D:\\Tools\\agent.exe", "", false);
    form->LoadSaveList(true);
    EXPECT_EQ(Value(1), "1\tStatic\tError\tC:\\Server\\server.exe\t-auto");
    EXPECT_EQ(Value(2), "0\tEdit\tTimeout\tD:\\Tools\\agent.exe\t");
    EXPECT_EQ(Value(3), "<none>");
    EXPECT_NE(FileText().find("[Item]"), std::string::npos);
}

TEST_F(ListFileTest, EmptyFileOrNoSectionGivesEmptyList)
{
    for (const char* text : {"", "[Other]\r\nItem001=1\tA\tB\tC\tD\r\n", "[Item]\r\n"}) {
        WriteFile(text);
        auto form = MakeForm();
        EXPECT_EQ(form->List_InfoUsed->Count(), 0) << text;
    }
}

TEST_F(ListFileTest, LoadAppliesTheRowRules)
{
    const std::string local = apptest::LocalText();
    WriteFile("[Item]\r\n"
              "Item001=1\tStatic\tError\tC:\\A\\a.exe\t-auto\r\n"
              "Item002=0\tstatic\tERROR\tC:\\A\\a.exe\t\r\n"           // other case: a row of its own
              "Item003=true\tStatic\tError\tC:\\A\\a.exe\tdup\r\n"      // duplicate of row 1: dropped
              "Item004=1\tStatic\tError\tc:\\a\\A.EXE\tcase\r\n"        // path in other case: kept
              "Item005=1\t\tNoClass\tC:\\b.exe\t\r\n"                   // empty class: dropped
              "Item006=01\tEdit\t" + local + "\tC:\\c.exe\tp\textra\tmore\r\n"
              "Item007=1\tEdit\tNoPath\r\n"                             // missing path: dropped
              "Item008=\r\n"                                            // empty: reading stops
              "Item009=1\tLate\tLate\tC:\\late.exe\t\r\n");
    auto form = MakeForm();
    std::vector<std::string> expected = {
        "0|1\tStatic\tError\tC:\\A\\a.exe\t-auto",
        "0|0\tstatic\tERROR\tC:\\A\\a.exe\t",
        "0|1\tStatic\tError\tc:\\a\\A.EXE\tcase",
        // The sixth field (the row's options) and what follows it are kept as they were read.
        "0|0\tEdit\t" + local + "\tC:\\c.exe\tp\textra\tmore",
    };
    EXPECT_EQ(Rows(*form), expected);
    // Earlier values are offered once without regard to case, spelled as first met; empty ones too.
    EXPECT_EQ(Items(*form->Edit_Comp), (std::vector<std::string>{"Static", "", "Edit"}));
    EXPECT_EQ(Items(*form->Edit_Code), (std::vector<std::string>{"Error", "NoClass", local, "NoPath"}));

    // The next save renumbers without gaps and drops what followed the empty key.
    form->LoadSaveList(true);
    EXPECT_EQ(Value(4), "0\tEdit\t" + local + "\tC:\\c.exe\tp\textra\tmore");
    EXPECT_EQ(Value(5), "<none>");
    EXPECT_EQ(Value(9), "<none>");
}

TEST_F(ListFileTest, SaveAndLoadGiveTheSameRows)
{
    const std::string local = apptest::LocalText();
    std::vector<std::string> saved;
    {
        auto form = MakeForm();
        form->AddEntry(form->List_InfoUsed.get(), "Static", local, "C:\\Server\\server.exe", "-auto " + local, true);
        form->AddEntry(form->List_InfoUsed.get(), "Edit", "Timeout", "D:\\Tools\\agent.exe", "", false);
        form->AddEntry(form->List_InfoUsed.get(), "Button", "x", "E:\\" + local + ".exe", "a=\"b c\"", true);
        form->List_InfoUsed->SetCaption(0, "7");
        saved = Rows(*form);
        saved[0].replace(0, 1, "0");  // counters are not stored
        form->LoadSaveList(true);
    }
    auto form = MakeForm();
    EXPECT_EQ(Rows(*form), saved);
}

TEST_F(ListFileTest, ThousandRowsReachItem1000)
{
    {
        auto form = MakeForm();
        for (int i = 1; i <= 1000; ++i)
            form->AddEntry(form->List_InfoUsed.get(), "C", "S", "C:\\p" + std::to_string(i) + ".exe", "", true);
        form->LoadSaveList(true);
    }
    EXPECT_EQ(Value(999), "1\tC\tS\tC:\\p999.exe\t");
    EXPECT_EQ(Value(1000), "1\tC\tS\tC:\\p1000.exe\t");
    auto form = MakeForm();
    ASSERT_EQ(form->List_InfoUsed->Count(), 1000);
    EXPECT_EQ(form->List_InfoUsed->SubItem(999, 2), "C:\\p1000.exe");
}

TEST_F(ListFileTest, ShrunkListLeavesNoStaleKeysAndKeepsOtherSections)
{
    WriteFile("[Mine]\r\nkeep=yes\r\n[Item]\r\n"
              "Item001=1\tA\tS\tC:\\1.exe\t\r\nItem002=1\tA\tS\tC:\\2.exe\t\r\nItem003=1\tA\tS\tC:\\3.exe\t\r\n"
              "Item004=1\tA\tS\tC:\\4.exe\t\r\nItem005=1\tA\tS\tC:\\5.exe\t\r\n");
    auto form = MakeForm();
    form->List_InfoUsed->Delete(0);
    form->List_InfoUsed->Delete(2);
    form->LoadSaveList(true);
    EXPECT_EQ(Value(1), "1\tA\tS\tC:\\2.exe\t");
    EXPECT_EQ(Value(2), "1\tA\tS\tC:\\3.exe\t");
    EXPECT_EQ(Value(3), "1\tA\tS\tC:\\5.exe\t");
    EXPECT_EQ(Value(4), "<none>");
    char keep[16];
    GetPrivateProfileStringA("Mine", "keep", "", keep, sizeof keep, ListFile().c_str());
    EXPECT_STREQ(keep, "yes");
}

TEST_F(ListFileTest, AddEntryRefusesIncompleteDuplicateAndOverlongRows)
{
    auto form = MakeForm();
    auto* list = form->List_InfoUsed.get();
    form->AddEntry(list, "C", "S", "P", "", true);
    form->AddEntry(nullptr, "C", "S", "Q", "", true);
    form->AddEntry(list, "", "S", "P2", "", true);
    form->AddEntry(list, "C", "", "P2", "", true);
    form->AddEntry(list, "C", "S", "", "", true);
    form->AddEntry(list, "C", "S", "P", "other", false);  // duplicate: the first row stays as it was
    // A value the profile functions would cut: refused rather than read back shortened.
    form->AddEntry(list, "C", std::string(2040, 's'), "P3", "", true);  // 2048 bytes in all
    form->AddEntry(list, "C", std::string(2039, 'x'), "P4", "", true);  // 2047 bytes: fits
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(app::FormatListValue(form->Row(0)), "1\tC\tS\tP\t");
    EXPECT_EQ(form->Row(1).Signature.size(), 2039u);
}

TEST_F(ListFileTest, TabsAndLineBreaksNeverShiftFields)
{
    {
        auto form = MakeForm();
        form->AddEntry(form->List_InfoUsed.get(), "Cls", "one\ttwo", "C:\\p.exe", "a\r\nb\tc", true);
        EXPECT_EQ(form->Row(0).Signature, "one two");
        form->LoadSaveList(true);
    }
    auto form = MakeForm();
    ASSERT_EQ(form->List_InfoUsed->Count(), 1);
    app::WatchEntry e = form->Row(0);
    EXPECT_EQ(e.ControlClass, "Cls");
    EXPECT_EQ(e.Signature, "one two");
    EXPECT_EQ(e.ProgramPath, "C:\\p.exe");
    EXPECT_EQ(e.RunParams, "a  b c");
}

TEST_F(ListFileTest, FailedSaveKeepsTheOldFileAndSaysWhere)
{
    const std::string old = "[Item]\r\nItem001=1\tA\tS\tC:\\old.exe\t\r\n";
    WriteFile(old);
    auto form = MakeForm();
    form->AddEntry(form->List_InfoUsed.get(), "B", "T", "C:\\new.exe", "", true);
    SetFileAttributesA(ListFile().c_str(), FILE_ATTRIBUTE_READONLY);

    std::string message;
    try {
        form->LoadSaveList(true);
    } catch (const vcl::EIniFileException& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "Unable to write to " + ListFile());
    EXPECT_EQ(FileText(), old);

    // Nothing of the attempt is left beside the file.
    std::string folder = ListFile().substr(0, ListFile().find_last_of('\\') + 1);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "vkl*.tmp").c_str(), &found);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE) << found.cFileName;
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);

    SetFileAttributesA(ListFile().c_str(), FILE_ATTRIBUTE_NORMAL);
    form->LoadSaveList(true);
    EXPECT_EQ(Value(2), "1\tB\tT\tC:\\new.exe\t");
}

TEST_F(ListFileTest, FailedSaveStopsTheCloseAndTheNextCloseTriesAgain)
{
    WriteFile("[Item]\r\n");
    auto form = MakeForm();
    form->Show();
    form->AddEntry(form->List_InfoUsed.get(), "B", "T", "C:\\new.exe", "", true);
    SetFileAttributesA(ListFile().c_str(), FILE_ATTRIBUTE_READONLY);

    std::vector<std::string> reports;
    vcl::Application->OnException = [&](const std::exception& e) { reports.push_back(e.what()); };
    SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(reports, std::vector<std::string>{"Unable to write to " + ListFile()});
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_EQ(Value(1), "<none>");

    SetFileAttributesA(ListFile().c_str(), FILE_ATTRIBUTE_NORMAL);
    SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
    vcl::Application->OnException = nullptr;
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(Value(1), "1\tB\tT\tC:\\new.exe\t");
}

}  // namespace
