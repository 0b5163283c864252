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
    const char* text;
    const char* pattern;
    bool contained;
};

// Texts as the program holds them, UTF-8: every script at once, whatever the code page.
const ContainsCase kContainsCases[] = {
    {"Runtime error 217", "ERROR", true},
    {"RUNTIME ERROR", "error", true},
    {"Error", "Error", true},
    {"Err", "Error", false},
    {"Runtime error", "", false},
    {"", "error", false},
    {"", "", false},
    {"no match here", "error", false},
    {"line one\r\nline two\r\nfatal Error\r\n", "FATAL ERROR", true},
    {"Fehler änderung", "ÄNDERUNG", true},  // a-umlaut against A-umlaut
    {"état", "ÉTAT", true},                 // e-acute against E-acute
    {"错误: disk", "错误", true},
    {"오류가 발생했습니다", "오류", true},
    {"오류가 발생했습니다", "错误", false},
    {"x丄y", "A", false},    // 丄 is 0x81 0x41 in code page 936: no "A" in it here
    {"x丄yA", "A", true},
    {"abcａ", "ABCＡ", true},  // full-width a upper-cases to full-width A
    // A look-alike of another block is another character.
    {"C:\\Ｐrogram\\app.exe", "Program", false},
    {"fatal Ｅrror", "error", false},
    {"ｅｒｒｏｒ", "ＥＲＲＯＲ", true},
    {"Runtime ERROR 217", "runtime error", true},
};

TEST(ContainsText, TableOfCases)
{
    for (const ContainsCase& c : kContainsCases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" holds \"" + c.pattern + "\"");
        EXPECT_EQ(util::ContainsText(c.text, c.pattern), c.contained);
    }
}

TEST(LocaleUpper, KeepsEveryCharacterInPlace)
{
    struct Case {
        std::wstring text, upper;
    };
    const Case cases[] = {
        {L"abc xyz 123", L"ABC XYZ 123"},
        {L"\u00E4\u00F6\u00FC", L"\u00C4\u00D6\u00DC"},
        {std::wstring(L"a\0b", 3), std::wstring(L"A\0B", 3)},
        {L"\u9519\u8BEF" L"a", L"\u9519\u8BEF" L"A"},
        {L"\uFF41\uD55C", L"\uFF21\uD55C"},  // full-width a; a Hangul syllable has no case
        {L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(util::Narrow(c.text));
        EXPECT_EQ(util::LocaleUpper(c.text), c.upper);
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
        {"错误\r\n第二行", "错误"},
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
        {"오류가 발생했습니다 \n자세히", "오류가 발생했습니다"},
        {"错误\r第二行", "错误"},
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
