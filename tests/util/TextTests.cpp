// The text rules the check uses: containment without regard to case on character boundaries, the
// first line, and the restart counter.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "util/Digits.h"
#include "util/Strings.h"
#include "util/Text.h"

namespace {

struct ContainsCase {
    UINT codePage;
    const char* text;
    const char* pattern;
    bool contained;
};

// 0xB4 0xED 0xCE 0xF3 is 错误 in code page 936; 0x81 0x41 is one character whose trail byte is "A".
const ContainsCase kContainsCases[] = {
    {1252, "Runtime error 217", "ERROR", true},
    {1252, "RUNTIME ERROR", "error", true},
    {1252, "Error", "Error", true},
    {1252, "Err", "Error", false},
    {1252, "Runtime error", "", false},
    {1252, "", "error", false},
    {1252, "", "", false},
    {1252, "no match here", "error", false},
    {1252, "line one\r\nline two\r\nfatal Error\r\n", "FATAL ERROR", true},
    {1252, "Fehler \xE4nderung", "\xC4NDERUNG", true},      // a-umlaut against A-umlaut
    {1252, "\xE9tat", "\xC9TAT", true},                     // e-acute against E-acute
    {936, "\xB4\xED\xCE\xF3: disk", "\xB4\xED\xCE\xF3", true},
    {936, "x\x81\x41y", "A", false},                        // "A" only as a trail byte
    {936, "x\x81\x41y", "a", false},
    {936, "x\x81\x41yA", "A", true},                        // and once on its own
    {936, "\x81\x41\x42", "\x41\x42", false},               // match would start on the trail byte
    {936, "\x81\x41\x42", "\x81\x41\x42", true},
    {936, "abc\xA3\xE1", "ABC\xA3\xC1", true},              // full-width a upper-cases to full-width A
    {1252, "x\x81\x41y", "A", true},                        // one byte a character in 1252
};

TEST(ContainsText, TableOfCases)
{
    for (const ContainsCase& c : kContainsCases) {
        SCOPED_TRACE(std::to_string(c.codePage) + ": \"" + c.text + "\" holds \"" + c.pattern + "\"");
        EXPECT_EQ(util::ContainsText(c.text, c.pattern, c.codePage), c.contained);
    }
}

TEST(LocaleUpper, KeepsEveryByteInPlace)
{
    struct Case {
        UINT codePage;
        std::string text, upper;
    };
    const Case cases[] = {
        {1252, "abc xyz 123", "ABC XYZ 123"},
        {1252, "\xE4\xF6\xFC", "\xC4\xD6\xDC"},
        {1252, std::string("a\0b", 3), std::string("A\0B", 3)},
        {936, "\xB4\xED\xCE\xF3" "a", "\xB4\xED\xCE\xF3" "A"},
        {936, "\x81\x61", "\x81\x61"},  // "a" as a trail byte is not a letter
        {936, "a\x81", "A\x81"},        // a lead byte with nothing after it stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(util::LocaleUpper(c.text, c.codePage), c.upper);
    }
}

// The first line of a text read from a control, as the check takes it.
TEST(FirstLine, OnlyCrLfEndsTheLine)
{
    const struct {
        const char* text;
        const char* first;
    } cases[] = {
        {"one\r\ntwo", "one"},
        {"\r\nError", ""},
        {"\r\nsecond", ""},
        {"one\ntwo\r\n", "one\ntwo"},
        {"one\rtwo\r\n", "one\rtwo"},
        {"lone\rcr\r\nx", "lone\rcr"},
        {"lone\nlf", "lone\nlf"},
        {"", ""},
        {"no break", "no break"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(util::FirstLine(c.text), c.first) << c.text;
}

// The signature detect mode fills in: any line break ends it, trailing blanks go, so that the
// row made from it holds text the control shows on one line.
TEST(SignatureOfText, AnyLineBreakEndsItAndTrailingBlanksGo)
{
    const struct {
        const char* text;
        const char* signature;
    } cases[] = {
        {"exist.\n\nDo you want", "exist."},
        {"exist.\r\nDo you want", "exist."},
        {"lone\rcr", "lone"},
        {"Error 5   \nmore", "Error 5"},
        {"Error\t \r\n", "Error"},
        {"  leading kept", "  leading kept"},
        {"\nsecond line", ""},
        {"   ", ""},
        {"\r\n\n", ""},
        {"", ""},
        {"no break", "no break"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(util::SignatureOfText(c.text), c.signature) << c.text;
}

// Whole numbers as the journal's times, the list's keys and the claim's names spell them.
TEST(Digits, PadsToTheWidthAndNeverCutsAValue)
{
    const struct {
        std::uint64_t value;
        int width;
        unsigned base;
        const wchar_t* text;
    } cases[] = {
        {0, 1, 10, L"0"},
        {0, 2, 10, L"00"},
        {7, 3, 10, L"007"},
        {999, 3, 10, L"999"},
        {1000, 3, 10, L"1000"},
        {2026, 4, 10, L"2026"},
        {255, 1, 16, L"FF"},
        {0xABCDEF, 8, 16, L"00ABCDEF"},
        {0x80070005, 8, 16, L"80070005"},
        {18446744073709551615ull, 16, 16, L"FFFFFFFFFFFFFFFF"},
        {18446744073709551615ull, 1, 10, L"18446744073709551615"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(util::Digits(c.value, c.width, c.base), c.text);
        EXPECT_EQ(util::Digits<char>(c.value, c.width, c.base), util::Narrow(c.text));
    }
}

}  // namespace
