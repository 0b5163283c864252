#include "app/Settings.h"

#include <windows.h>


#include "inspect/PathRules.h"
#include "util/IniFile.h"
#include "util/Text.h"

namespace app {

namespace {

std::wstring Trim(std::wstring_view text)
{
    while (!text.empty() && (text.front() == L' ' || text.front() == L'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t'))
        text.remove_suffix(1);
    return std::wstring(text);
}

// A value is taken only when it is a whole decimal number in range; blanks around it are allowed.
void ReadNumber(const std::function<std::wstring(std::wstring_view)>& reader, std::wstring_view key, int low, int high,
                int& value, std::vector<std::wstring>& ignored)
{
    const std::wstring text = reader(key);
    if (text.empty())
        return;
    const std::wstring digits = Trim(text);
    const std::optional<int> number = util::WholeNumber(digits);
    if (!number || *number < low || *number > high) {
        ignored.push_back(std::wstring(key) + L"=" + text);
        return;
    }
    value = *number;
}

}  // namespace

bool IsLanguageSetting(std::wstring_view value)
{
    return util::EqualIgnoringCase(value, kLanguageChinese) || util::EqualIgnoringCase(value, kLanguageEnglish);
}

bool IsAbsoluteFolderSetting(std::wstring_view value) { return inspect::IsAbsolutePath(value); }

Settings ParseSettings(const std::function<std::wstring(std::wstring_view key)>& reader)
{
    Settings s;
    for (const SettingKey& key : kSettingKeys) {
        if (key.Number) {
            ReadNumber(reader, key.Key, key.Low, key.High, s.*key.Number, s.Ignored);
            continue;
        }
        const std::wstring text = reader(key.Key);
        if (!text.empty() && key.Allowed && !key.Allowed(Trim(text)))
            s.Ignored.push_back(std::wstring(key.Key) + L"=" + text);
        else
            s.*key.Text = key.Allowed ? Trim(text) : text;
    }
    return s;
}

Settings ReadSettings(const std::wstring& listFile)
{
    // The section's lines as they are: the single-value reader would take the quotes off a
    // command line that begins and ends with one.
    std::vector<std::pair<std::wstring, std::wstring>> values;
    for (const std::wstring& line : util::IniFile(listFile).ReadSectionValues(kSettingsSection)) {
        const size_t eq = line.find(L'=');
        if (eq != std::wstring::npos)
            values.emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    }
    return ParseSettings([&](std::wstring_view key) {
        // Keys are found without regard to case, the first one counting, as the profile functions do.
        for (const auto& [name, value] : values) {
            if (util::EqualIgnoringCase(name, key))
                return value;
        }
        return std::wstring();
    });
}

util::UiLanguage ChooseUiLanguage(std::wstring_view setting, LANGID userUiLanguage)
{
    if (util::EqualIgnoringCase(setting, kLanguageChinese))
        return util::UiLanguage::Chinese;
    if (util::EqualIgnoringCase(setting, kLanguageEnglish))
        return util::UiLanguage::English;
    return PRIMARYLANGID(userUiLanguage) == LANG_CHINESE ? util::UiLanguage::Chinese : util::UiLanguage::English;
}

util::UiLanguage UiLanguageOfList(const std::wstring& listFile)
{
    return ChooseUiLanguage(ReadSettings(listFile).Language, GetUserDefaultUILanguage());
}

}  // namespace app
