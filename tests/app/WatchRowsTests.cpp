// The watch list's rules on the list itself, without a window: what enters, what a change may do,
// what the load takes, and what the view is told.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/ListFile.h"
#include "app/WatchList.h"
#include "app/WatchRows.h"

namespace {

struct Fields {
    std::wstring cls, sig, path, params;
};

std::vector<std::wstring> Stored(const app::WatchRows& rows)
{
    std::vector<std::wstring> values;
    for (const app::WatchEntry& e : rows.Entries())
        values.push_back(app::FormatListValue(e));
    return values;
}

TEST(WatchRows, AddTakesCompleteNewRowsOnlyAndCleansTheirFields)
{
    const struct {
        const wchar_t* name;
        Fields fields;
        bool taken;
    } cases[] = {
        {L"complete", {L"C", L"S", L"P", L""}, true},
        {L"no class", {L"", L"S", L"P2", L""}, false},
        {L"no signature", {L"C", L"", L"P2", L""}, false},
        {L"no path", {L"C", L"S", L"", L""}, false},
        {L"the same class, signature and path", {L"C", L"S", L"P", L"other params"}, false},
        {L"path differs in case only", {L"C", L"S", L"p", L""}, true},
        {L"a tab and a line break become spaces", {L"C", L"one\ttwo", L"P", L"a\r\nb"}, true},
        {L"the same once cleaned", {L"C", L"one two", L"P", L""}, false},
        {L"2048 bytes stored", {L"C", std::wstring(2040, L's'), L"P3", L""}, false},
        {L"2047 bytes stored", {L"C", std::wstring(2039, L'x'), L"P4", L""}, true},
    };
    app::WatchRows rows;
    size_t expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto id = rows.Add(c.fields.cls, c.fields.sig, c.fields.path, c.fields.params, true);
        EXPECT_EQ(id.has_value(), c.taken);
        expected += c.taken;
        EXPECT_EQ(rows.Count(), expected);
    }
    EXPECT_EQ(Stored(rows)[0], L"1\tC\tS\tP\t");
    EXPECT_EQ(Stored(rows)[2], L"1\tC\tone two\tP\ta  b");
}

TEST(WatchRows, ModifyRefusesWhatAddRefusesARepeatIncluded)
{
    app::WatchRows rows;
    const app::RowId a = *rows.Add(L"C", L"A", L"P", L"-a", true);
    const app::RowId b = *rows.Add(L"C", L"B", L"P", L"-b", false);
    rows.RaiseCount(b);
    const struct {
        const wchar_t* name;
        Fields fields;
        bool taken;
    } cases[] = {
        {L"into a repeat of the other row", {L"C", L"A", L"P", L""}, false},
        {L"an empty field", {L"C", L"", L"P", L""}, false},
        {L"too long", {L"C", std::wstring(2047, L'x'), L"P", L""}, false},
        {L"an unknown UI Automation control type", {L"UIA:Label", L"B", L"P", L""}, false},
        {L"the same as itself", {L"C", L"B", L"P", L""}, true},
        {L"a new signature", {L"C", L"B2", L"P", L""}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rows.RaiseCount(b);
        EXPECT_EQ(rows.Modify(b, c.fields.cls, c.fields.sig, c.fields.path), c.taken);
        if (c.taken)
            EXPECT_EQ(rows.Find(b)->RestartCount, 0) << L"a changed row counts from 0";
        else
            EXPECT_GT(rows.Find(b)->RestartCount, 0) << L"a refused change leaves the row alone";
    }
    EXPECT_EQ(Stored(rows), (std::vector<std::wstring>{L"1\tC\tA\tP\t-a", L"0\tC\tB2\tP\t-b"}))
        << L"the run parameters and the box stay as they were";
    // The old key is free again, the new one taken.
    EXPECT_TRUE(rows.Add(L"C", L"B", L"P", L"", true).has_value());
    EXPECT_FALSE(rows.Add(L"C", L"B2", L"P", L"", true).has_value());
    EXPECT_FALSE(rows.Modify(a, L"C", L"B2", L"P"));
}

TEST(WatchRows, LoadShowsTheRowsItTakesAndKeepsTheRest)
{
    app::WatchRows rows;
    rows.Add(L"C", L"present", L"P", L"", true);
    app::ListFileRead read;
    read.Lines = {
        {L"Item001", L"1\tC\tS\tP\t-x\thung=2\tseventh"},
        {L"Item002", L"1\tC\t\tP\t"},       // kept: no signature
        {L"Item004", L"0\tC\tS\tP\t-y"},    // kept: a repeat of the first, past a gap
        {L"Item005", L"1\tC\tpresent\tP\t"},  // kept: a repeat of a row already there
        {L"Item006", L"0\tC\t\tT\tQ\t"},    // kept: no signature, whatever follows
        {L"Item007", L"0\tD\tT\tQ\t"},
    };
    rows.Load(read);
    EXPECT_EQ(Stored(rows), (std::vector<std::wstring>{L"1\tC\tpresent\tP\t", L"1\tC\tS\tP\t-x\thung=2\tseventh",
                                                      L"0\tD\tT\tQ\t"}));
    EXPECT_EQ(rows.KeptRows(), 4u);
    EXPECT_EQ(rows.ReadError(), 0u);

    app::ListFileRead unreadable;
    unreadable.Error = ERROR_SHARING_VIOLATION;
    rows.Load(unreadable);
    EXPECT_EQ(rows.ReadError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << L"never written in this session";
}

// The view is told of every change at the row's place; ids are never given again.
TEST(WatchRows, TellsTheViewOfEveryChangeAtTheRowsPlace)
{
    app::WatchRows rows;
    std::vector<std::wstring> told;
    rows.OnAdded = [&](size_t i) { told.push_back(L"added " + std::to_wstring(i)); };
    rows.OnRemoving = [&](size_t i) { told.push_back(L"removing " + std::to_wstring(i)); };
    rows.OnChanged = [&](size_t i) { told.push_back(L"changed " + std::to_wstring(i)); };

    const app::RowId a = *rows.Add(L"C", L"A", L"P", L"", true);
    const app::RowId b = *rows.Add(L"C", L"B", L"P", L"", true);
    const app::RowId c = *rows.Add(L"C", L"C", L"P", L"", true);
    rows.Remove(a);
    rows.SetEnabled(c, false);
    rows.SetEnabled(c, false);  // no change, nothing told
    rows.RaiseCount(b);
    rows.SetTail(b, L"\thung=2");
    rows.Remove(a);  // gone already
    const app::RowId d = *rows.Add(L"C", L"A", L"P", L"", true);

    EXPECT_EQ(told, (std::vector<std::wstring>{L"added 0", L"added 1", L"added 2", L"removing 0", L"changed 1", L"changed 0",
                                              L"changed 0", L"added 2"}));
    EXPECT_EQ(rows.IndexOf(c), 1u);
    EXPECT_FALSE(rows.IndexOf(a).has_value());
    EXPECT_NE(d, a);
    EXPECT_EQ(rows.Find(a), nullptr);
    EXPECT_EQ(rows.Find(b)->RestartCount, 1);
}

}  // namespace
