// A row's options: "key=value" pairs separated by ";" in the sixth field of its stored value.
// Keys this version does not know, and pairs it cannot read, are kept as they are.
#pragma once
#include <string>
#include <string_view>

namespace app {

// An option this version knows: its key and the range of its whole-number value.
struct RowOption {
    std::string_view Key;
    int Low;
    int High;
};
// Every option this version knows. The user's guides explain each key; a test holds them to this
// table.
inline constexpr RowOption kRowOptions[] = {
    // "hung=N": restart after N scans in a row in which the program's window did not answer.
    {"hung", 1, 10},
};
inline constexpr const RowOption& kHungOption = kRowOptions[0];
// N when the option is switched on from the row's menu.
inline constexpr int kMenuHungScans = 2;

// tail: what follows the fifth field ("" or a tab, the sixth field and anything after it).
// N of the first readable "hung" pair, kHungOption.Low to .High; 0 when there is none.
int HungScans(std::string_view tail);
// The tail with the "hung" option set to scans, or removed for 0; every other pair and
// whatever follows the sixth field stay byte for byte.
std::string WithHungScans(std::string_view tail, int scans);

}  // namespace app
