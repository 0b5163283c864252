#include "util/Fields.h"

#include "util/Strings.h"

namespace util {

std::string GetField(std::string_view source, std::string_view delimiter, int index, std::string_view def)
{
    if (source.empty() || delimiter.empty())
        return std::string(def);
    // Compared as UTF-16, so that a delimiter is matched on whole characters only.
    const std::wstring wide = Widen(source);
    const std::wstring limit = Widen(delimiter);
    const size_t length = wide.size();
    const size_t dlen = limit.size();
    size_t p = 0, start = 0;
    int field = 1;
    while (p < length) {
        bool match = length - p >= dlen &&
                     CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wide.data() + p, static_cast<int>(dlen),
                                    limit.data(), static_cast<int>(dlen)) == CSTR_EQUAL;
        if (match) {
            if (field >= index)
                break;
            ++field;
            p += dlen;
            start = p;
        } else {
            ++p;
        }
    }
    std::string result;
    if (field == index)
        result = Narrow(std::wstring_view(wide).substr(start, p - start));
    return result.empty() ? std::string(def) : result;
}

}  // namespace util
