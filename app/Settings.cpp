#include "app/Settings.h"

#include <windows.h>

#include <charconv>

#include "inspect/PathRules.h"
#include "util/IniFile.h"
#include "util/Strings.h"
#include "util/Text.h"

namespace app {

namespace {

std::string Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return std::string(text);
}

// A value is taken only when it is a whole decimal number in range; blanks around it are allowed.
void ReadNumber(const std::function<std::string(std::string_view)>& reader, std::string_view key, int low, int high,
                int& value, std::vector<std::string>& ignored)
{
    const std::string text = reader(key);
    if (text.empty())
        return;
    const std::string digits = Trim(text);
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || number < low ||
        number > high) {
        ignored.push_back(std::string(key) + "=" + text);
        return;
    }
    value = number;
}

bool SameWord(std::string_view a, std::string_view b) { return util::EqualIgnoringCase(a, b); }

}  // namespace

bool IsLanguageSetting(std::string_view value)
{
    return SameWord(value, kLanguageChinese) || SameWord(value, kLanguageEnglish);
}

bool IsAbsoluteFolderSetting(std::string_view value) { return inspect::IsAbsolutePath(util::Widen(value)); }

Settings ParseSettings(const std::function<std::string(std::string_view key)>& reader)
{
    Settings s;
    for (const SettingKey& key : kSettingKeys) {
        if (key.Number) {
            ReadNumber(reader, key.Key, key.Low, key.High, s.*key.Number, s.Ignored);
            continue;
        }
        const std::string text = reader(key.Key);
        if (!text.empty() && key.Allowed && !key.Allowed(Trim(text)))
            s.Ignored.push_back(std::string(key.Key) + "=" + text);
        else
            s.*key.Text = key.Allowed ? Trim(text) : text;
    }
    return s;
}

Settings ReadSettings(const std::string& listFile)
{
    // The section's lines as they are: the single-value reader would take the quotes off a
    // command line that begins and ends with one.
    std::vector<std::pair<std::string, std::string>> values;
    for (const std::string& line : util::IniFile(listFile).ReadSectionValues(kSettingsSection)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            values.emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    }
    return ParseSettings([&](std::string_view key) {
        // Keys are found without regard to case, the first one counting, as the profile functions do.
        for (const auto& [name, value] : values) {
            if (SameWord(name, key))
                return value;
        }
        return std::string();
    });
}

util::UiLanguage ChooseUiLanguage(std::string_view setting, LANGID userUiLanguage)
{
    if (SameWord(setting, kLanguageChinese))
        return util::UiLanguage::Chinese;
    if (SameWord(setting, kLanguageEnglish))
        return util::UiLanguage::English;
    return PRIMARYLANGID(userUiLanguage) == LANG_CHINESE ? util::UiLanguage::Chinese : util::UiLanguage::English;
}

util::UiLanguage UiLanguageOfList(const std::string& listFile)
{
    return ChooseUiLanguage(ReadSettings(listFile).Language, GetUserDefaultUILanguage());
}

}  // namespace app
