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
    std::string cls, sig, path, params;
};

std::vector<std::string> Stored(const app::WatchRows& rows)
{
    std::vector<std::string> values;
    for (const app::WatchEntry& e : rows.Entries())
        values.push_back(app::FormatListValue(e));
    return values;
}

TEST(WatchRows, AddTakesCompleteNewRowsOnlyAndCleansTheirFields)
{
    const struct {
        const char* name;
        Fields fields;
        bool taken;
    } cases[] = {
        {"complete", {"C", "S", "P", ""}, true},
        {"no class", {"", "S", "P2", ""}, false},
        {"no signature", {"C", "", "P2", ""}, false},
        {"no path", {"C", "S", "", ""}, false},
        {"the same class, signature and path", {"C", "S", "P", "other params"}, false},
        {"path differs in case only", {"C", "S", "p", ""}, true},
        {"a tab and a line break become spaces", {"C", "one\ttwo", "P", "a\r\nb"}, true},
        {"the same once cleaned", {"C", "one two", "P", ""}, false},
        {"2048 bytes stored", {"C", std::string(2040, 's'), "P3", ""}, false},
        {"2047 bytes stored", {"C", std::string(2039, 'x'), "P4", ""}, true},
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
    EXPECT_EQ(Stored(rows)[0], "1\tC\tS\tP\t");
    EXPECT_EQ(Stored(rows)[2], "1\tC\tone two\tP\ta  b");
}

TEST(WatchRows, ModifyRefusesWhatAddRefusesARepeatIncluded)
{
    app::WatchRows rows;
    const app::RowId a = *rows.Add("C", "A", "P", "-a", true);
    const app::RowId b = *rows.Add("C", "B", "P", "-b", false);
    rows.RaiseCount(b);
    const struct {
        const char* name;
        Fields fields;
        bool taken;
    } cases[] = {
        {"into a repeat of the other row", {"C", "A", "P", ""}, false},
        {"an empty field", {"C", "", "P", ""}, false},
        {"too long", {"C", std::string(2047, 'x'), "P", ""}, false},
        {"an unknown UI Automation control type", {"UIA:Label", "B", "P", ""}, false},
        {"the same as itself", {"C", "B", "P", ""}, true},
        {"a new signature", {"C", "B2", "P", ""}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rows.RaiseCount(b);
        EXPECT_EQ(rows.Modify(b, c.fields.cls, c.fields.sig, c.fields.path), c.taken);
        if (c.taken)
            EXPECT_EQ(rows.Find(b)->RestartCount, 0) << "a changed row counts from 0";
        else
            EXPECT_GT(rows.Find(b)->RestartCount, 0) << "a refused change leaves the row alone";
    }
    EXPECT_EQ(Stored(rows), (std::vector<std::string>{"1\tC\tA\tP\t-a", "0\tC\tB2\tP\t-b"}))
        << "the run parameters and the box stay as they were";
    // The old key is free again, the new one taken.
    EXPECT_TRUE(rows.Add("C", "B", "P", "", true).has_value());
    EXPECT_FALSE(rows.Add("C", "B2", "P", "", true).has_value());
    EXPECT_FALSE(rows.Modify(a, "C", "B2", "P"));
}

TEST(WatchRows, LoadShowsTheRowsItTakesAndKeepsTheRest)
{
    app::WatchRows rows;
    rows.Add("C", "present", "P", "", true);
    app::ListFileRead read;
    read.Lines = {
        {"Item001", "1\tC\tS\tP\t-x\thung=2\tseventh"},
        {"Item002", "1\tC\t\tP\t"},       // kept: no signature
        {"Item004", "0\tC\tS\tP\t-y"},    // kept: a repeat of the first, past a gap
        {"Item005", "1\tC\tpresent\tP\t"},  // kept: a repeat of a row already there
        {"Item006", "0\tC\t\tT\tQ\t"},    // kept: no signature, whatever follows
        {"Item007", "0\tD\tT\tQ\t"},
    };
    rows.Load(read);
    EXPECT_EQ(Stored(rows), (std::vector<std::string>{"1\tC\tpresent\tP\t", "1\tC\tS\tP\t-x\thung=2\tseventh",
                                                      "0\tD\tT\tQ\t"}));
    EXPECT_EQ(rows.KeptRows(), 4u);
    EXPECT_EQ(rows.ReadError(), 0u);

    app::ListFileRead unreadable;
    unreadable.Error = ERROR_SHARING_VIOLATION;
    rows.Load(unreadable);
    EXPECT_EQ(rows.ReadError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << "never written in this session";
}

// The view is told of every change at the row's place; ids are never given again.
TEST(WatchRows, TellsTheViewOfEveryChangeAtTheRowsPlace)
{
    app::WatchRows rows;
    std::vector<std::string> told;
    rows.OnAdded = [&](size_t i) { told.push_back("added " + std::to_string(i)); };
    rows.OnRemoving = [&](size_t i) { told.push_back("removing " + std::to_string(i)); };
    rows.OnChanged = [&](size_t i) { told.push_back("changed " + std::to_string(i)); };

    const app::RowId a = *rows.Add("C", "A", "P", "", true);
    const app::RowId b = *rows.Add("C", "B", "P", "", true);
    const app::RowId c = *rows.Add("C", "C", "P", "", true);
    rows.Remove(a);
    rows.SetEnabled(c, false);
    rows.SetEnabled(c, false);  // no change, nothing told
    rows.RaiseCount(b);
    rows.SetTail(b, "\thung=2");
    rows.Remove(a);  // gone already
    const app::RowId d = *rows.Add("C", "A", "P", "", true);

    EXPECT_EQ(told, (std::vector<std::string>{"added 0", "added 1", "added 2", "removing 0", "changed 1", "changed 0",
                                              "changed 0", "added 2"}));
    EXPECT_EQ(rows.IndexOf(c), 1u);
    EXPECT_FALSE(rows.IndexOf(a).has_value());
    EXPECT_NE(d, a);
    EXPECT_EQ(rows.Find(a), nullptr);
    EXPECT_EQ(rows.Find(b)->RestartCount, 1);
}

}  // namespace
