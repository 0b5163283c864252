// The text rules the check uses: containment without regard to case on character boundaries, the
// first line, and the restart counter.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "util/Digits.h"
#include "util/Strings.h"
#include "util/Text.h"

namespace {

struct ContainsCase {
    const wchar_t* text;
    const wchar_t* pattern;
    bool contained;
};

// Texts as the program holds them, UTF-16: every script at once, whatever the code page.
const ContainsCase kContainsCases[] = {
    {L"Runtime error 217", L"ERROR", true},
    {L"RUNTIME ERROR", L"error", true},
    {L"Error", L"Error", true},
    {L"Err", L"Error", false},
    {L"Runtime error", L"", false},
    {L"", L"error", false},
    {L"", L"", false},
    {L"no match here", L"error", false},
    {L"line one\r\nline two\r\nfatal Error\r\n", L"FATAL ERROR", true},
    {L"Fehler änderung", L"ÄNDERUNG", true},  // a-umlaut against A-umlaut
    {L"état", L"ÉTAT", true},                 // e-acute against E-acute
    {L"错误: disk", L"错误", true},
    {L"오류가 발생했습니다", L"오류", true},
    {L"오류가 발생했습니다", L"错误", false},
    {L"x丄y", L"A", false},    // 丄 is 0x81 0x41 in code page 936: no "A" in it here
    {L"x丄yA", L"A", true},
    {L"abcａ", L"ABCＡ", true},  // full-width a upper-cases to full-width A
    // A look-alike of another block is another character.
    {L"C:\\Ｐrogram\\app.exe", L"Program", false},
    {L"fatal Ｅrror", L"error", false},
    {L"ｅｒｒｏｒ", L"ＥＲＲＯＲ", true},
    {L"Runtime ERROR 217", L"runtime error", true},
};

TEST(ContainsText, TableOfCases)
{
    for (const ContainsCase& c : kContainsCases) {
        SCOPED_TRACE(util::Utf8(std::wstring(L"\"") + c.text + L"\" holds \"" + c.pattern + L"\""));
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
        SCOPED_TRACE(util::Utf8(c.text));
        EXPECT_EQ(util::LocaleUpper(c.text), c.upper);
    }
}

// The first line of a text read from a control, as the check takes it.
TEST(FirstLine, OnlyCrLfEndsTheLine)
{
    const struct {
        const wchar_t* text;
        const wchar_t* first;
    } cases[] = {
        {L"one\r\ntwo", L"one"},
        {L"\r\nError", L""},
        {L"\r\nsecond", L""},
        {L"one\ntwo\r\n", L"one\ntwo"},
        {L"one\rtwo\r\n", L"one\rtwo"},
        {L"lone\rcr\r\nx", L"lone\rcr"},
        {L"lone\nlf", L"lone\nlf"},
        {L"错误\r\n第二行", L"错误"},
        {L"", L""},
        {L"no break", L"no break"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(util::FirstLine(c.text), c.first) << c.text;
}

// The signature detect mode fills in: any line break ends it, trailing blanks go, so that the
// row made from it holds text the control shows on one line.
TEST(SignatureOfText, AnyLineBreakEndsItAndTrailingBlanksGo)
{
    const struct {
        const wchar_t* text;
        const wchar_t* signature;
    } cases[] = {
        {L"exist.\n\nDo you want", L"exist."},
        {L"exist.\r\nDo you want", L"exist."},
        {L"lone\rcr", L"lone"},
        {L"Error 5   \nmore", L"Error 5"},
        {L"Error\t \r\n", L"Error"},
        {L"  leading kept", L"  leading kept"},
        {L"\nsecond line", L""},
        {L"   ", L""},
        {L"\r\n\n", L""},
        {L"", L""},
        {L"no break", L"no break"},
        {L"오류가 발생했습니다 \n자세히", L"오류가 발생했습니다"},
        {L"错误\r第二行", L"错误"},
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
        EXPECT_EQ(util::Digits<char>(c.value, c.width, c.base), util::Utf8(c.text));
    }
}

// The options' and settings' numbers: ASCII digits only, so a full-width digit another script
// types is no number, and nothing that does not fit an int.
TEST(WholeNumber, OnlyAsciiDigitsWithinAnInt)
{
    const struct {
        const wchar_t* text;
        std::optional<int> number;
    } cases[] = {
        {L"0", 0},
        {L"42", 42},
        {L"-7", -7},
        {L"007", 7},
        {L"2147483647", 2147483647},
        {L"-2147483648", -2147483647 - 1},
        {L"2147483648", std::nullopt},
        {L"-2147483649", std::nullopt},
        {L"99999999999", std::nullopt},
        {L"", std::nullopt},
        {L"-", std::nullopt},
        {L"+1", std::nullopt},
        {L" 1", std::nullopt},
        {L"1 ", std::nullopt},
        {L"12a", std::nullopt},
        {L"1.5", std::nullopt},
        {L"\xFF11\xFF12", std::nullopt},  // full-width "12"
        {L"\x0661", std::nullopt},         // Arabic-Indic one
    };
    for (const auto& c : cases)
        EXPECT_EQ(util::WholeNumber(c.text), c.number) << util::Utf8(c.text);
}

}  // namespace
