// Splitting a text into fields, as the list file's values are split.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "util/Fields.h"
#include "util/Strings.h"

namespace {

struct FieldCase {
    const wchar_t* source;
    const wchar_t* delimiter;
    int index;
    const wchar_t* expected;
};

const FieldCase kFieldCases[] = {
    {L"a;b;c", L";", 1, L"a"},     {L"a;b;c", L";", 2, L"b"},     {L"a;b;c", L";", 3, L"c"},
    {L"a;b;c", L";", 4, L"x"},     {L"a;b;c", L";", 0, L"x"},     {L"a;;c", L";", 2, L"x"},
    {L";b", L";", 1, L"x"},        {L"abc", L";", 1, L"abc"},     {L"abc", L";", 2, L"x"},
    {L"", L";", 1, L"x"},          {L"a;b", L"", 1, L"x"},        {L"1ABc2abC3", L"abc", 2, L"2"},
    {L"a::b", L"::", 2, L"b"},     {L"a:::b", L"::", 2, L":b"},   {L"a;b;c", L";", -3, L"x"},
    {L"监控;程序;x", L";", 2, L"程序"},  {L"1äb2ÄB3", L"ÄB", 2, L"2"}, {L"丄A丄a", L"a", 2, L"丄"},
    {L"프로그램;앱", L";", 2, L"앱"},
};

std::wstring WithTabs(std::wstring s)
{
    for (wchar_t& c : s) {
        if (c == L';')
            c = L'\t';
    }
    return s;
}

TEST(GetField, TableOfCases)
{
    for (const FieldCase& c : kFieldCases) {
        SCOPED_TRACE(util::Utf8(std::wstring(c.source) + L" / " + c.delimiter + L" / " + std::to_wstring(c.index)));
        EXPECT_EQ(util::GetField(c.source, c.delimiter, c.index, L"x"), c.expected);
    }
}

TEST(GetField, SameRulesWithTheTab)
{
    for (const FieldCase& c : kFieldCases) {
        if (std::wstring(c.delimiter) != L";")
            continue;
        SCOPED_TRACE(util::Utf8(WithTabs(c.source)));
        EXPECT_EQ(util::GetField(WithTabs(c.source), L"\t", c.index, L"x"), c.expected);
    }
}

TEST(GetField, ListValueWithSixthField)
{
    const std::wstring value = L"1\tStatic\tError\tC:\\a.exe\t-auto\textra\tmore";
    EXPECT_EQ(util::GetField(value, L"\t", 5, L""), L"-auto");
    EXPECT_EQ(util::GetField(value, L"\t", 4, L""), L"C:\\a.exe");
}

}  // namespace
