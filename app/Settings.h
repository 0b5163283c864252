// The [Settings] section of the list file: the restart budget, the alert command and the language
// of the window. Without it the watchdog behaves as it always has.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/UiText.h"

namespace app {

inline constexpr wchar_t kSettingsSection[] = L"Settings";

struct Settings {
    int RestartLimit = 0;  // 0: no budget
    int RestartWindowMinutes = 10;
    int BackoffMaxMinutes = 60;
    int StableMinutes = 60;
    std::wstring OnEvent;  // a command line; empty: no alerts
    std::wstring Language;  // kLanguageChinese, kLanguageEnglish or empty: the system's choice
    int Evidence = 1;      // 1: a picture of the window before every restart
    int EventLog = 1;      // 1: every journal event also in the Windows event log
    std::wstring Metrics;   // the folder of voktacheck.prom; empty: none
    // Keys whose value was not a number in range or not one of the words allowed, as "Key=value", in reading order.
    std::vector<std::wstring> Ignored;
};

// A week bounds every span: beyond it a number is a typing slip, not a wish.
inline constexpr int kWeekMinutes = 7 * 24 * 60;

// Every key of the section, in reading order. A number is taken only when it is whole and within
// Low..High, a text only when Allowed (where given) takes it; otherwise its default stays and the
// key goes into Ignored. The user's guides explain
// each key; a test holds them to this table.
struct SettingKey {
    std::wstring_view Key;
    int Settings::*Number = nullptr;  // null for the text setting
    int Low = 0;
    int High = 0;
    std::wstring Settings::*Text = nullptr;
    bool (*Allowed)(std::wstring_view value) = nullptr;
};

inline constexpr wchar_t kLanguageChinese[] = L"zh-CN";
inline constexpr wchar_t kLanguageEnglish[] = L"en";
// One of the two words, in any case.
bool IsLanguageSetting(std::wstring_view value);
// A folder named from a drive or a server: a relative one would follow the current folder.
bool IsAbsoluteFolderSetting(std::wstring_view value);

inline constexpr SettingKey kSettingKeys[] = {
    {L"RestartLimit", &Settings::RestartLimit, 1, 1000},
    {L"RestartWindowMinutes", &Settings::RestartWindowMinutes, 1, kWeekMinutes},
    {L"BackoffMaxMinutes", &Settings::BackoffMaxMinutes, 2, kWeekMinutes},
    {L"StableMinutes", &Settings::StableMinutes, 1, kWeekMinutes},
    {L"OnEvent", nullptr, 0, 0, &Settings::OnEvent},
    {L"Language", nullptr, 0, 0, &Settings::Language, IsLanguageSetting},
    {L"Evidence", &Settings::Evidence, 0, 1},
    {L"EventLog", &Settings::EventLog, 0, 1},
    {L"Metrics", nullptr, 0, 0, &Settings::Metrics, IsAbsoluteFolderSetting},
};

// reader(key) gives the key's value, or empty when the key is missing or empty.
Settings ParseSettings(const std::function<std::wstring(std::wstring_view key)>& reader);
Settings ReadSettings(const std::wstring& listFile);

// The language the program speaks: the setting where it names one, otherwise Chinese for a user
// whose UI language is Chinese (any of its forms: the texts are in simplified characters, still
// closer to a reader of traditional ones than English), otherwise English.
util::UiLanguage ChooseUiLanguage(std::wstring_view setting, LANGID userUiLanguage);
// The same for the list file's setting and this user, as the program chooses at start.
util::UiLanguage UiLanguageOfList(const std::wstring& listFile);

}  // namespace app
