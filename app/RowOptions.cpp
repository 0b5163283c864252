#include "app/RowOptions.h"

#include <charconv>
#include <optional>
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

bool IsPairOf(std::string_view pair, const RowOption& option)
{
    const size_t eq = pair.find('=');
    return eq != std::string_view::npos && Trim(pair.substr(0, eq)) == option.Key;
}

std::optional<int> Number(std::string_view text)
{
    int n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

// The pair's value when it is one of the option's form in range.
std::optional<int> PairValue(std::string_view pair, const RowOption& option)
{
    const std::string_view value = Trim(pair.substr(pair.find('=') + 1));
    std::optional<int> n;
    if (option.Form == OptionForm::Number) {
        n = Number(value);
    } else if (value.size() == 5 && value[2] == ':') {
        // "HH:MM", both with two digits.
        const std::optional<int> hours = Number(value.substr(0, 2)), minutes = Number(value.substr(3));
        if (hours && minutes && *hours >= 0 && *hours < 24 && *minutes >= 0 && *minutes < 60)
            n = *hours * 60 + *minutes;
    }
    if (!n || *n < option.Low || *n > option.High)
        return std::nullopt;
    return n;
}

}  // namespace

std::optional<int> OptionValue(std::string_view tail, const RowOption& option)
{
    for (std::string_view pair : Split(tail).pairs) {
        if (IsPairOf(pair, option)) {
            if (const std::optional<int> n = PairValue(pair, option))
                return n;
        }
    }
    return std::nullopt;
}

std::optional<std::string> MemoryRefusedHere(std::string_view tail)
{
    constexpr RowOption beyond{kMemoryOption.Key, kMemoryMiBHere + 1, kMemoryMiBLimit};
    if (OptionValue(tail, kMemoryOption))
        return std::nullopt;
    const std::optional<int> n = OptionValue(tail, beyond);
    if (!n)
        return std::nullopt;
    return std::string(kMemoryOption.Key) + "=" + OptionText(kMemoryOption, *n);
}

std::string OptionText(const RowOption& option, int value)
{
    if (option.Form == OptionForm::Number)
        return std::to_string(value);
    const char text[] = {static_cast<char>('0' + value / 600), static_cast<char>('0' + value / 60 % 10), ':',
                         static_cast<char>('0' + value % 60 / 10), static_cast<char>('0' + value % 10), '\0'};
    return text;
}

std::string WithOption(std::string_view tail, const RowOption& option, std::optional<int> value)
{
    const SplitTail s = Split(tail);
    const std::string placed = value ? std::string(option.Key) + "=" + OptionText(option, *value) : std::string();
    std::vector<std::string> pairs;
    bool done = false;
    for (std::string_view pair : s.pairs) {
        if (!IsPairOf(pair, option)) {
            pairs.emplace_back(pair);
        } else if (value && !done) {
            pairs.push_back(placed);
            done = true;
        }
    }
    if (value && !done)
        pairs.push_back(placed);
    std::string field;
    for (size_t i = 0; i < pairs.size(); ++i)
        field += (i ? ";" : "") + pairs[i];
    if (field.empty() && s.rest.empty())
        return {};
    return "\t" + field + std::string(s.rest);
}

}  // namespace app
