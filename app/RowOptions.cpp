#include "app/RowOptions.h"

#include <charconv>
#include <vector>

namespace app {

namespace {

struct SplitTail {
    std::vector<std::string_view> pairs;  // the sixth field split at ";"
    std::string_view rest;                // from the tab after the sixth field on
};

SplitTail Split(std::string_view tail)
{
    SplitTail s;
    if (tail.empty())
        return s;
    std::string_view field = tail.substr(1);
    const size_t tab = field.find('\t');
    if (tab != std::string_view::npos) {
        s.rest = field.substr(tab);
        field = field.substr(0, tab);
    }
    if (field.empty())
        return s;
    for (size_t start = 0;;) {
        const size_t semi = field.find(';', start);
        s.pairs.push_back(field.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
        if (semi == std::string_view::npos)
            break;
        start = semi + 1;
    }
    return s;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

bool IsHungPair(std::string_view pair)
{
    const size_t eq = pair.find('=');
    return eq != std::string_view::npos && Trim(pair.substr(0, eq)) == kHungOption.Key;
}

// The pair's number when it is one in range, else 0.
int HungValue(std::string_view pair)
{
    const std::string_view value = Trim(pair.substr(pair.find('=') + 1));
    int n = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || n < kHungOption.Low ||
        n > kHungOption.High)
        return 0;
    return n;
}

}  // namespace

int HungScans(std::string_view tail)
{
    for (std::string_view pair : Split(tail).pairs) {
        if (IsHungPair(pair)) {
            if (const int n = HungValue(pair))
                return n;
        }
    }
    return 0;
}

std::string WithHungScans(std::string_view tail, int scans)
{
    const SplitTail s = Split(tail);
    std::vector<std::string> pairs;
    bool placed = false;
    for (std::string_view pair : s.pairs) {
        if (!IsHungPair(pair)) {
            pairs.emplace_back(pair);
        } else if (scans > 0 && !placed) {
            pairs.push_back(std::string(kHungOption.Key) + "=" + std::to_string(scans));
            placed = true;
        }
    }
    if (scans > 0 && !placed)
        pairs.push_back(std::string(kHungOption.Key) + "=" + std::to_string(scans));
    std::string field;
    for (size_t i = 0; i < pairs.size(); ++i)
        field += (i ? ";" : "") + pairs[i];
    if (field.empty() && s.rest.empty())
        return {};
    return "\t" + field + std::string(s.rest);
}

}  // namespace app
