// What detect mode accepts from the control under the pointer, without a window.
#pragma once
#include <string_view>

namespace app {

// Whether a row made from the control's text would be found by the scan again: there is text,
// and its signature (its first line) is in what the scan reads for the class and that signature
// (found). A text with no signature needs no search.
bool DetectReadable(std::wstring_view text, std::wstring_view found);

}  // namespace app
