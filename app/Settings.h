// The [Settings] section of the list file: the restart budget and the alert command. Without
// it the watchdog behaves as it always has.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

inline constexpr char kSettingsSection[] = "Settings";

struct Settings {
    int RestartLimit = 0;  // 0: no budget
    int RestartWindowMinutes = 10;
    int BackoffMaxMinutes = 60;
    int StableMinutes = 60;
    std::string OnEvent;  // a command line in the ANSI code page; empty: no alerts
    int Evidence = 1;     // 1: a picture of the window before every restart
    // Keys whose value was not a number in range, as "Key=value", in reading order.
    std::vector<std::string> Ignored;
};

// A week bounds every span: beyond it a number is a typing slip, not a wish.
inline constexpr int kWeekMinutes = 7 * 24 * 60;

// Every key of the section, in reading order. A number is taken only when it is whole and within
// Low..High; otherwise its default stays and the key goes into Ignored. The user's guides explain
// each key; a test holds them to this table.
struct SettingKey {
    std::string_view Key;
    int Settings::*Number = nullptr;  // null for the text setting
    int Low = 0;
    int High = 0;
    std::string Settings::*Text = nullptr;
};
inline constexpr SettingKey kSettingKeys[] = {
    {"RestartLimit", &Settings::RestartLimit, 1, 1000},
    {"RestartWindowMinutes", &Settings::RestartWindowMinutes, 1, kWeekMinutes},
    {"BackoffMaxMinutes", &Settings::BackoffMaxMinutes, 2, kWeekMinutes},
    {"StableMinutes", &Settings::StableMinutes, 1, kWeekMinutes},
    {"OnEvent", nullptr, 0, 0, &Settings::OnEvent},
    {"Evidence", &Settings::Evidence, 0, 1},
};

// reader(key) gives the key's value, or empty when the key is missing or empty.
Settings ParseSettings(const std::function<std::string(std::string_view key)>& reader);
Settings ReadSettings(const std::string& listFile);

}  // namespace app
