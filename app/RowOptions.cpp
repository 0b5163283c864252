#include "app/RowOptions.h"

#include <optional>
#include <vector>

#include "util/Digits.h"
#include "util/Text.h"

namespace app {

namespace {

struct SplitTail {
    std::vector<std::wstring_view> pairs;  // the sixth field split at ";"
    std::wstring_view rest;                // from the tab after the sixth field on
};

SplitTail Split(std::wstring_view tail)
{
    SplitTail s;
    if (tail.empty())
        return s;
    std::wstring_view field = tail.substr(1);
    const size_t tab = field.find(L'\t');
    if (tab != std::wstring_view::npos) {
        s.rest = field.substr(tab);
        field = field.substr(0, tab);
    }
    if (field.empty())
        return s;
    for (size_t start = 0;;) {
        const size_t semi = field.find(L';', start);
        s.pairs.push_back(field.substr(start, semi == std::wstring_view::npos ? std::wstring_view::npos : semi - start));
        if (semi == std::wstring_view::npos)
            break;
        start = semi + 1;
    }
    return s;
}

std::wstring_view Trim(std::wstring_view text)
{
    while (!text.empty() && text.front() == L' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == L' ')
        text.remove_suffix(1);
    return text;
}

bool IsPairOf(std::wstring_view pair, const RowOption& option)
{
    const size_t eq = pair.find(L'=');
    return eq != std::wstring_view::npos && Trim(pair.substr(0, eq)) == option.Key;
}

// The pair's value when it is one of the option's form in range.
std::optional<int> PairValue(std::wstring_view pair, const RowOption& option)
{
    const std::wstring_view value = Trim(pair.substr(pair.find(L'=') + 1));
    std::optional<int> n;
    if (option.Form == OptionForm::Number) {
        n = util::WholeNumber(value);
    } else if (value.size() == 5 && value[2] == L':') {
        // "HH:MM", both with two digits.
        const std::optional<int> hours = util::WholeNumber(value.substr(0, 2)), minutes = util::WholeNumber(value.substr(3));
        if (hours && minutes && *hours >= 0 && *hours < 24 && *minutes >= 0 && *minutes < 60)
            n = *hours * 60 + *minutes;
    }
    if (!n || *n < option.Low || *n > option.High)
        return std::nullopt;
    return n;
}

}  // namespace

std::optional<int> OptionValue(std::wstring_view tail, const RowOption& option)
{
    for (std::wstring_view pair : Split(tail).pairs) {
        if (IsPairOf(pair, option)) {
            if (const std::optional<int> n = PairValue(pair, option))
                return n;
        }
    }
    return std::nullopt;
}

std::optional<std::wstring> MemoryRefusedHere(std::wstring_view tail)
{
    constexpr RowOption beyond{kMemoryOption.Key, kMemoryMiBHere + 1, kMemoryMiBLimit};
    if (OptionValue(tail, kMemoryOption))
        return std::nullopt;
    const std::optional<int> n = OptionValue(tail, beyond);
    if (!n)
        return std::nullopt;
    return std::wstring(kMemoryOption.Key) + L"=" + OptionText(kMemoryOption, *n);
}

std::wstring OptionText(const RowOption& option, int value)
{
    if (option.Form == OptionForm::Number)
        return util::Digits(static_cast<std::uint64_t>(value));  // every option's range starts at 0
    const wchar_t text[] = {static_cast<wchar_t>(L'0' + value / 600), static_cast<wchar_t>(L'0' + value / 60 % 10), L':',
                            static_cast<wchar_t>(L'0' + value % 60 / 10), static_cast<wchar_t>(L'0' + value % 10), L'\0'};
    return text;
}

std::wstring WithOption(std::wstring_view tail, const RowOption& option, std::optional<int> value)
{
    const SplitTail s = Split(tail);
    const std::wstring placed = value ? std::wstring(option.Key) + L"=" + OptionText(option, *value) : std::wstring();
    std::vector<std::wstring> pairs;
    bool done = false;
    for (std::wstring_view pair : s.pairs) {
        if (!IsPairOf(pair, option)) {
            pairs.emplace_back(pair);
        } else if (value && !done) {
            pairs.push_back(placed);
            done = true;
        }
    }
    if (value && !done)
        pairs.push_back(placed);
    std::wstring field;
    for (size_t i = 0; i < pairs.size(); ++i)
        field += (i ? L";" : L"") + pairs[i];
    if (field.empty() && s.rest.empty())
        return {};
    return L"\t" + field + std::wstring(s.rest);
}

}  // namespace app
