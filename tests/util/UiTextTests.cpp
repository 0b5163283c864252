// The texts the user reads come from the string table of the chosen language, found in the
// program's own resources.
#include <gtest/gtest.h>

#include <string>

#include "res/TextIds.h"
#include "util/UiText.h"

namespace {

struct UiTextCase {
    const char* name;
    unsigned id;
    util::UiLanguage language;
    const wchar_t* text;
};

// A string table block holds sixteen ids, so 4001 lies in the same block as 4000 (4000 to 4015)
// and tests an empty entry, while 7777 lies in a different block.
const UiTextCase kUiTextCases[] = {
    {"ChineseBlock", IDS_HISTORY_TITLE, util::UiLanguage::Chinese, L"重启记录"},
    {"EnglishBlock", IDS_HISTORY_TITLE, util::UiLanguage::English, L"Restart history"},
    {"MissingInEnglishTakesTheChinese", 4000, util::UiLanguage::English, L"只有中文"},
    {"AnIdNoBlockHasIsEmpty", 4001, util::UiLanguage::English, L""},
    {"AnIdOfNoBlockAtAllIsEmpty", 7777, util::UiLanguage::Chinese, L""},
};

class UiTextTable : public ::testing::TestWithParam<UiTextCase> {};

TEST_P(UiTextTable, ReadsTheEntryOfTheLanguage)
{
    const UiTextCase& c = GetParam();
    EXPECT_EQ(util::UiText(c.id, c.language), c.text);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(UiText, UiTextTable, ::testing::ValuesIn(kUiTextCases),
                         [](const ::testing::TestParamInfo<UiTextCase>& info) { return std::string(info.param.name); });

// The language is state shared by the whole process. The first check relies on no earlier test
// having left English chosen, so tests that switch end by choosing Chinese.
TEST(UiText, TheChosenLanguageHoldsForEveryLaterText)
{
    EXPECT_EQ(util::UiText(IDS_HISTORY_TITLE), L"重启记录") << "Chinese until a language is chosen";
    util::UseUiLanguage(util::UiLanguage::English);
    EXPECT_EQ(util::UiText(IDS_HISTORY_TITLE), L"Restart history");
    util::UseUiLanguage(util::UiLanguage::Chinese);
    EXPECT_EQ(util::UiText(IDS_HISTORY_TITLE), L"重启记录");
}

TEST(UiText, ValuesGoWhereTheLanguagePutsThemAndAreNotReadAgain)
{
    // The Chinese text puts the second value first. A placeholder without a value stays as written
    // (%3), whereas an empty value replaces its placeholder and leaves two blanks in "a  b". In
    // the third row the inserted "%2" is not filled in again with the second value.
    const struct {
        util::UiLanguage language;
        std::initializer_list<std::wstring_view> values;
        const wchar_t* text;
    } cases[] = {
        {util::UiLanguage::Chinese, {L"X", L"Y"}, L"乙Y甲X"},
        {util::UiLanguage::English, {L"X", L"Y"}, L"a X b Y c %3 d %"},
        {util::UiLanguage::English, {L"%2", L"%1"}, L"a %2 b %1 c %3 d %"},
        {util::UiLanguage::English, {L"", L"Y", L"Z"}, L"a  b Y c Z d %"},
        {util::UiLanguage::English, {}, L"a %1 b %2 c %3 d %"},
    };
    for (const auto& c : cases) {
        util::UseUiLanguage(c.language);
        EXPECT_EQ(util::UiTextWith(4002, c.values), c.text);
    }
    // Back to the language the other tests start from.
    util::UseUiLanguage(util::UiLanguage::Chinese);
}

}  // namespace
