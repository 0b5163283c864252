#include "util/Text.h"

namespace util {

std::string FirstLine(std::string_view text)
{
    return std::string(text.substr(0, text.find("\r\n")));
}

}  // namespace util
