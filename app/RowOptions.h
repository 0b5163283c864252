// A row's options: "key=value" pairs separated by ";" in the sixth field of its stored value.
// Keys this version does not know, and pairs it cannot read, are kept as they are.
#pragma once
#include <string>
#include <string_view>

namespace app {

// "hung=N": restart after N scans in a row in which the program's window did not answer.
inline constexpr int kMaxHungScans = 10;
// N when the option is switched on from the row's menu.
inline constexpr int kMenuHungScans = 2;

// tail: what follows the fifth field ("" or a tab, the sixth field and anything after it).
// N of the first readable "hung" pair, 1 to kMaxHungScans; 0 when there is none.
int HungScans(std::string_view tail);
// The tail with the "hung" option set to scans, or removed for 0; every other pair and
// whatever follows the sixth field stay byte for byte.
std::string WithHungScans(std::string_view tail, int scans);

}  // namespace app
