#include "app/WatchList.h"

#include <cstdio>

#include "util/Func_SYS.h"

namespace app {

std::string ListKey(int number)
{
    char key[32];
    std::snprintf(key, sizeof key, "Item%03d", number);
    return key;
}

std::string FormatListValue(const WatchEntry& entry)
{
    std::string value = entry.Enabled ? "1" : "0";
    for (const std::string* field : {&entry.ControlClass, &entry.Signature, &entry.ProgramPath, &entry.RunParams}) {
        value += '\t';
        value += *field;
    }
    return value + entry.Tail;
}

WatchEntry ParseListValue(std::string_view value)
{
    WatchEntry entry;
    entry.Enabled = util::GetField(value, "\t", 1, "") == "1";
    entry.ControlClass = util::GetField(value, "\t", 2, "");
    entry.Signature = util::GetField(value, "\t", 3, "");
    entry.ProgramPath = util::GetField(value, "\t", 4, "");
    entry.RunParams = util::GetField(value, "\t", 5, "");
    size_t tab = 0;
    for (int n = 0; n < 5 && tab != std::string_view::npos; ++n)
        tab = value.find('\t', n == 0 ? 0 : tab + 1);
    if (tab != std::string_view::npos)
        entry.Tail = std::string(value.substr(tab));
    return entry;
}

std::string CleanField(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    }
    return out;
}

bool FitsListValue(const WatchEntry& entry) { return FormatListValue(entry).size() <= kMaxListValue; }

}  // namespace app
