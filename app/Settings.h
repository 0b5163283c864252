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
    // Keys whose value was not a number in range, as "Key=value", in reading order.
    std::vector<std::string> Ignored;
};

// reader(key) gives the key's value, or empty when the key is missing or empty.
Settings ParseSettings(const std::function<std::string(std::string_view key)>& reader);
Settings ReadSettings(const std::string& listFile);

}  // namespace app
