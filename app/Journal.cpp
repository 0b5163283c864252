#include "app/Journal.h"

#include <cwchar>

#include "util/Digits.h"
#include "util/Handle.h"
#include "util/Text.h"

namespace app {

namespace {

// A program path keeps its whole length; only a detail is cut.
std::wstring Clean(std::wstring_view text, size_t limit)
{
    std::wstring out(text.substr(0, text.find_first_of(L"\r\n")));
    for (wchar_t& c : out) {
        if (c == L'\t')
            c = L' ';
    }
    if (out.size() > limit) {
        size_t keep = limit;
        // The high half of a surrogate pair goes with its low half.
        if (keep > 0 && out[keep - 1] >= 0xD800 && out[keep - 1] <= 0xDBFF)
            --keep;
        out.resize(keep);
    }
    return out;
}

}  // namespace

std::wstring JournalTime(const SYSTEMTIME& time)
{
    using util::Digits;
    return Digits(time.wYear, 4) + L'-' + Digits(time.wMonth, 2) + L'-' + Digits(time.wDay, 2) + L' ' +
           Digits(time.wHour, 2) + L':' + Digits(time.wMinute, 2) + L':' + Digits(time.wSecond, 2);
}

std::wstring JournalDetail(std::wstring_view text) { return Clean(text, kJournalDetailChars); }

std::wstring SignatureLine(std::wstring_view text, std::wstring_view signature)
{
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring_view::npos)
            end = text.size();
        const std::wstring_view line = text.substr(start, end - start);
        if (util::ContainsText(line, signature))
            return std::wstring(line);
        start = end + 1;
    }
    return std::wstring(text.substr(0, text.find_first_of(L"\r\n")));
}

JournalColumns JournalColumnsOf(const SYSTEMTIME& time, JournalEvent event, std::wstring_view program,
                                std::wstring_view detail, DWORD processId, std::wstring_view picture)
{
    return {JournalTime(time),
            std::wstring(event.Word().begin(), event.Word().end()),
            Clean(program, std::wstring_view::npos),
            JournalDetail(detail),
            processId != 0 ? util::Digits(static_cast<std::uint64_t>(processId)) : std::wstring(),
            JournalDetail(picture)};
}

std::string JournalLine(const JournalColumns& columns)
{
    std::string line;
    for (std::size_t i = 0; i < 5; ++i) {
        if (i > 0)
            line += '\t';
        line += Utf8(columns[i]);
    }
    if (!columns[5].empty()) {
        line += '\t';
        line += Utf8(columns[5]);
    }
    line += "\r\n";
    return line;
}

std::string JournalLine(const SYSTEMTIME& time, JournalEvent event, std::wstring_view program,
                        std::wstring_view detail, DWORD processId, std::wstring_view picture)
{
    return JournalLine(JournalColumnsOf(time, event, program, detail, processId, picture));
}

JournalWrite JournalFile::Append(std::string_view line) const
{
    if (path_.empty())
        return {};
    bool startOver = false, stuck = false;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &data)) {
        const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        const std::wstring old = path_ + L".1";
        // A reader that holds the file without sharing its deletion refuses the move: the lines go
        // to the old file by a copy and the journal starts over in place, so it stays bounded. It
        // starts over only once its lines are safe in the old file; else it grows, up to a bound.
        if (size + line.size() > kJournalLimit &&
            !MoveFileExW(path_.c_str(), old.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            startOver = CopyFileW(path_.c_str(), old.c_str(), FALSE) != FALSE;
            stuck = !startOver;
            if (stuck && size + line.size() > kJournalBound)
                return {false, true};
        }
    }
    const util::FileHandle file(CreateFileW(path_.c_str(), startOver ? GENERIC_WRITE : FILE_APPEND_DATA,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            startOver ? TRUNCATE_EXISTING : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                            nullptr));
    if (!file)
        return {false, stuck};
    DWORD written = 0;
    const BOOL ok = WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    FlushFileBuffers(file.get());
    return {ok && written == line.size(), stuck};
}

}  // namespace app
