// Splitting a text into fields, as the list file's values are split.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "util/Fields.h"

namespace {

struct FieldCase {
    const char* source;
    const char* delimiter;
    int index;
    const char* expected;
};

// Fields count from 1, and "x" is the fallback the tests pass: it comes back for an index below 1
// or past the end, for an empty field and for an empty delimiter. A delimiter matches without
// regard to case, so "1ABc2abC3" cut at "abc" gives 1, 2, 3. Matching runs from the left: "a:::b"
// breaks at the first two colons and leaves ":b".
const FieldCase kFieldCases[] = {
    {"a;b;c", ";", 1, "a"},     {"a;b;c", ";", 2, "b"},     {"a;b;c", ";", 3, "c"},
    {"a;b;c", ";", 4, "x"},     {"a;b;c", ";", 0, "x"},     {"a;;c", ";", 2, "x"},
    {";b", ";", 1, "x"},        {"abc", ";", 1, "abc"},     {"abc", ";", 2, "x"},
    {"", ";", 1, "x"},          {"a;b", "", 1, "x"},        {"1ABc2abC3", "abc", 2, "2"},
    {"a::b", "::", 2, "b"},     {"a:::b", "::", 2, ":b"},   {"a;b;c", ";", -3, "x"},
    {"监控;程序;x", ";", 2, "程序"},  {"1äb2ÄB3", "ÄB", 2, "2"}, {"丄A丄a", "a", 2, "丄"},
    {"프로그램;앱", ";", 2, "앱"},
};

// Replacing single bytes is enough in UTF-8, where no byte of a multi-byte character equals an
// ASCII one.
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
        // WithTabs changes semicolons only, so rows with another delimiter have no tab
        // counterpart.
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

}  // namespace
