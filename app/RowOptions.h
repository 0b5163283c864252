// A row's options: "key=value" pairs separated by ";" in the sixth field of its stored value.
// Keys this version does not know, and pairs it cannot read, are kept as they are.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace app {

// How an option's value is written: a whole number, or a time of day "HH:MM" (24 hours), held
// as minutes after midnight.
enum class OptionForm { Number, TimeOfDay };

// An option this version knows: its key and the range of its value.
struct RowOption {
    std::wstring_view Key;
    int Low;
    int High;
    OptionForm Form = OptionForm::Number;
};
// The largest memory limit in MiB; the x86 build reads a process's memory counters in 32 bits,
// which hold no figure of 4 GiB or more, so there a limit it could never see passed is refused.
inline constexpr int kMemoryMiBLimit = 1048576;
inline constexpr int kMemoryMiBHere = sizeof(void*) == 8 ? kMemoryMiBLimit : 4095;

// Every option this version knows. The user's guides explain each key; a test holds them to this
// table.
inline constexpr RowOption kRowOptions[] = {
    // "hung=N": restart after N scans in a row in which the program's window did not answer.
    {L"hung", 1, 10},
    // "crash=0": a crash dialog holding the program is not a reason to restart it (on by default).
    {L"crash", 0, 1},
    // "memory=N": restart when the program's private memory is above N MiB at two scans in a row.
    {L"memory", 1, kMemoryMiBHere},
    // "daily=HH:MM": restart at the scan of that minute, local time.
    {L"daily", 0, 24 * 60 - 1, OptionForm::TimeOfDay},
    // "gone=S": launch the program again once it has not been running for S seconds.
    {L"gone", 1, 86400},
};
inline constexpr const RowOption& kHungOption = kRowOptions[0];
inline constexpr const RowOption& kCrashOption = kRowOptions[1];
inline constexpr const RowOption& kMemoryOption = kRowOptions[2];
inline constexpr const RowOption& kDailyOption = kRowOptions[3];
inline constexpr const RowOption& kGoneOption = kRowOptions[4];
// The values the row's menu sets.
inline constexpr int kMenuHungScans = 2;
inline constexpr int kMenuMemoryMiB = 1024;
inline constexpr int kMenuDailyMinute = 4 * 60;
inline constexpr int kMenuGoneSeconds = 10;

// tail: what follows the fifth field ("" or a tab, the sixth field and anything after it).
// The value of the first readable pair of the option, within its range; std::nullopt when there
// is none.
std::optional<int> OptionValue(std::wstring_view tail, const RowOption& option);
// The tail with the option set to value, or removed for std::nullopt; every other pair and
// whatever follows the sixth field stay byte for byte.
std::wstring WithOption(std::wstring_view tail, const RowOption& option, std::optional<int> value);
// "memory=N" when the row's memory limit is one the x64 build takes but this build refuses
// (above kMemoryMiBHere), for the started line to name; std::nullopt otherwise.
std::optional<std::wstring> MemoryRefusedHere(std::wstring_view tail);
// A value as the file writes it ("3", "04:00").
std::wstring OptionText(const RowOption& option, int value);

// The "hung" option's N; 0 when there is none.
inline int HungScans(std::wstring_view tail) { return OptionValue(tail, kHungOption).value_or(0); }

}  // namespace app
