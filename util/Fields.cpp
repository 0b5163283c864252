#include "util/Fields.h"

namespace util {

std::wstring GetField(std::wstring_view source, std::wstring_view delimiter, int index, std::wstring_view def)
{
    if (source.empty() || delimiter.empty())
        return std::wstring(def);
    const size_t length = source.size();
    const size_t dlen = delimiter.size();
    size_t p = 0, start = 0;
    int field = 1;
    while (p < length) {
        bool match = length - p >= dlen &&
                     CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, source.data() + p, static_cast<int>(dlen),
                                    delimiter.data(), static_cast<int>(dlen)) == CSTR_EQUAL;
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
    std::wstring result;
    if (field == index)
        result = source.substr(start, p - start);
    return result.empty() ? std::wstring(def) : result;
}

}  // namespace util
