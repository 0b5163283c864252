// The user's guides keep up with the program: every journal event, [Settings] key and row option
// the program knows is explained in both languages. The words come from the program's own tables,
// so a new one fails here until both guides explain it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/Journal.h"
#include "app/RowOptions.h"
#include "app/Settings.h"
#include "util/Strings.h"

namespace {

constexpr const char* kGuides[] = {"guide-en.txt", "guide-zh.txt"};

std::string ReadGuide(const std::string& name)
{
    std::ifstream file(std::string(VOKTA_GUIDE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A guide explains a word on a line of its own that begins with it (after any indent), the word
// ending there or at a blank or "=": a word that only turns up in a sentence is not explained.
bool Explains(std::string_view guide, std::string_view word)
{
    for (size_t start = 0; start < guide.size();) {
        size_t end = guide.find('\n', start);
        if (end == std::string_view::npos)
            end = guide.size();
        std::string_view line = guide.substr(start, end - start);
        start = end + 1;
        line.remove_prefix(std::min(line.size(), line.find_first_not_of(" \t")));
        if (!line.starts_with(word))
            continue;
        const std::string_view after = line.substr(word.size());
        if (after.empty() || after.front() == ' ' || after.front() == '\t' || after.front() == '=' ||
            after.front() == '\r')
            return true;
    }
    return false;
}

struct WordKind {
    const char* kind;
    std::vector<std::string> words;
};

std::vector<WordKind> ProgramWords()
{
    WordKind events{"journal event", {}}, settings{"[Settings] key", {}}, options{"row option", {}};
    for (const app::JournalEventWord& e : app::kJournalEvents)
        events.words.emplace_back(e.Word);
    for (const app::SettingKey& k : app::kSettingKeys)
        settings.words.push_back(util::Utf8(k.Key));
    for (const app::RowOption& o : app::kRowOptions)
        options.words.push_back(util::Utf8(o.Key));
    return {events, settings, options};
}

TEST(Guides, ExplainEveryEventSettingAndRowOptionTheProgramKnows)
{
    for (const char* name : kGuides) {
        const std::string guide = ReadGuide(name);
        ASSERT_FALSE(guide.empty()) << name << " cannot be read from " << VOKTA_GUIDE_DIR;
        for (const WordKind& kind : ProgramWords()) {
            for (std::string_view word : kind.words) {
                EXPECT_TRUE(Explains(guide, word))
                    << name << " does not explain the " << kind.kind << " \"" << word
                    << "\" (no line begins with it)";
            }
        }
    }
}

TEST(Guides, AWordIsExplainedOnlyWhereALineBeginsWithIt)
{
    struct Case {
        const char* guide;
        const char* word;
        bool explained;
    };
    const Case cases[] = {
        {"  restart            the signature was found\n", "restart", true},
        {"restart\n", "restart", true},
        {"  hung=N (1 to 10): ...\r\n", "hung", true},
        {"\tRestartLimit\t3\n", "RestartLimit", true},
        {"intro\n  restart    last line without a break", "restart", true},
        {"  The watchdog may restart the program.\n", "restart", false},  // only in a sentence
        {"  restarts since VoktaCheck started\n", "restart", false},      // a longer word
        {"  restart-failed  ...\n", "restart", false},
        {"  RestartLimitMinutes=3\n", "RestartLimit", false},
        {"", "restart", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Explains(c.guide, c.word), c.explained) << c.word << " in: " << c.guide;
}

}  // namespace
