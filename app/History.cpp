#include "app/History.h"

#include <algorithm>
#include <iterator>

#include "app/Budget.h"
#include "app/Evidence.h"
#include "app/Journal.h"
#include "util/Handle.h"

namespace app {

namespace {

constexpr std::size_t kTimeChars = 19;  // "YYYY-MM-DD HH:MM:SS"
constexpr std::int64_t kTicksPerDay = 24 * 60 * kTicksPerMinute;

bool ParseTime(std::string_view text, std::int64_t& ticks)
{
    if (text.size() != kTimeChars)
        return false;
    int parts[6] = {};
    for (std::size_t i = 0, part = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 4 || i == 7 || i == 10 || i == 13 || i == 16) {
            if (c != (i < 10 ? '-' : i == 10 ? ' ' : ':'))
                return false;
            ++part;
        } else if (c >= '0' && c <= '9') {
            parts[part] = parts[part] * 10 + (c - '0');
        } else {
            return false;
        }
    }
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(parts[0]);
    t.wMonth = static_cast<WORD>(parts[1]);
    t.wDay = static_cast<WORD>(parts[2]);
    t.wHour = static_cast<WORD>(parts[3]);
    t.wMinute = static_cast<WORD>(parts[4]);
    t.wSecond = static_cast<WORD>(parts[5]);
    FILETIME ft{};
    // The system refuses a month 13, a 30 February, an hour 24.
    if (!SystemTimeToFileTime(&t, &ft))
        return false;
    ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    return true;
}

// CR LF is one line end, and so are LF and CR alone.
std::size_t LineEnds(std::string_view text)
{
    std::size_t ends = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++ends;
    }
    return ends;
}

// Just past the line end at or after from (a CR LF taken whole); npos when there is none.
std::size_t PastLineEnd(std::string_view text, std::size_t from)
{
    const std::size_t end = text.find_first_of("\r\n", from);
    if (end == std::string_view::npos)
        return end;
    return end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
}

class Reader {
public:
    explicit Reader(const std::wstring& path)
        : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    explicit operator bool() const noexcept { return static_cast<bool>(file_); }
    std::uint64_t Size() const
    {
        LARGE_INTEGER size{};
        return GetFileSizeEx(file_.get(), &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
    }
    // The bytes from at up to at + count, fewer when the file ends sooner.
    std::string Read(std::uint64_t at, std::uint64_t count)
    {
        std::string bytes(static_cast<std::size_t>(count), '\0');
        LARGE_INTEGER to{};
        to.QuadPart = static_cast<LONGLONG>(at);
        std::size_t got = 0;
        if (SetFilePointerEx(file_.get(), to, nullptr, FILE_BEGIN)) {
            DWORD n = 0;
            while (got < bytes.size() &&
                   ReadFile(file_.get(), bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &n, nullptr) &&
                   n > 0)
                got += n;
        }
        bytes.resize(got);
        return bytes;
    }

private:
    util::FileHandle file_;
};

std::wstring Lowered(std::wstring text)
{
    if (!text.empty())
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

}  // namespace

bool ParseHistoryLine(std::string_view line, HistoryLine& out)
{
    if (line.size() < kTimeChars + 1 || line[kTimeChars] != '\t' || !ParseTime(line.substr(0, kTimeChars), out.When))
        return false;
    std::wstring wide = FromUtf8(line.substr(kTimeChars + 1));
    for (wchar_t& c : wide) {
        if (c < L' ' && c != L'\t')
            c = L' ';
    }
    std::wstring* columns[] = {&out.Event, &out.Program, &out.Detail, nullptr, &out.Picture};
    std::size_t at = 0;
    for (std::wstring* column : columns) {
        const std::size_t tab = at == std::wstring::npos ? at : wide.find(L'\t', at);
        if (column)
            *column = at == std::wstring::npos ? std::wstring() : wide.substr(at, tab == std::wstring::npos ? tab : tab - at);
        at = tab == std::wstring::npos ? tab : tab + 1;
    }
    out.Time = FromUtf8(line.substr(0, kTimeChars));
    return true;
}

std::vector<HistoryLine> ParseHistoryText(std::string_view text, std::size_t most)
{
    std::vector<std::string_view> raw;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find_first_of("\r\n", at);
        raw.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    std::vector<HistoryLine> lines;
    HistoryLine line;
    for (auto it = raw.rbegin(); it != raw.rend() && lines.size() < most; ++it) {
        if (ParseHistoryLine(*it, line))
            lines.push_back(std::move(line));
        line = {};
    }
    std::reverse(lines.begin(), lines.end());
    return lines;
}

FileTail ReadFileTail(const std::wstring& path, std::size_t lines, bool wholeFile)
{
    FileTail tail;
    Reader file(path);
    if (!file)
        return tail;
    tail.Opened = true;
    const std::uint64_t size = file.Size();
    std::uint64_t start = 0;
    std::string bytes;
    for (std::uint64_t window = kTailFirstBytes;; window *= 4) {
        start = size > window ? size - window : 0;
        bytes = file.Read(start, size - start);
        tail.Read += bytes.size();
        // One line more than asked: the first one is cut by the start of the read.
        if (start == 0 || window >= kTailMostBytes || LineEnds(bytes) > lines)
            break;
    }
    std::size_t from = 0;
    if (start > 0) {
        from = PastLineEnd(bytes, 0);
        if (from == std::string::npos)
            from = bytes.size();
    }
    std::size_t to = bytes.size();
    if (!wholeFile) {
        const std::size_t last = bytes.find_last_of("\r\n");
        to = last == std::string::npos || last + 1 < from ? from : last + 1;
    }
    tail.Text = bytes.substr(from, to - from);
    tail.End = start + to;
    return tail;
}

FileTail ReadFileFrom(const std::wstring& path, std::uint64_t offset)
{
    FileTail tail;
    tail.End = offset;
    Reader file(path);
    if (!file)
        return tail;
    tail.Opened = true;
    const std::uint64_t size = file.Size();
    if (size <= offset)
        return tail;
    std::string bytes = file.Read(offset, size - offset);
    tail.Read = bytes.size();
    const std::size_t last = bytes.find_last_of("\r\n");
    if (last == std::string::npos)
        return tail;
    bytes.resize(last + 1);
    tail.End = offset + bytes.size();
    tail.Text = std::move(bytes);
    return tail;
}

bool JournalHistory::Stamp::operator==(const Stamp& o) const noexcept
{
    return Exists == o.Exists && Size == o.Size && CompareFileTime(&Written, &o.Written) == 0;
}

JournalHistory::JournalHistory(std::wstring journal, std::size_t most) : journal_(std::move(journal)), most_(most) {}

JournalHistory::Stamp JournalHistory::StampOf(const std::wstring& path)
{
    Stamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return stamp;
    stamp.Exists = true;
    stamp.Size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.Written = data.ftLastWriteTime;
    return stamp;
}

bool JournalHistory::Refresh()
{
    read_ = 0;
    // The old file first: a rotation after this look shows at the next Refresh.
    const Stamp old = StampOf(journal_ + L".1");
    const Stamp now = StampOf(journal_);
    // Much appended at once: the tail alone is read, as at the start.
    if (!loaded_ || !(old == old_) || now.Size < offset_ || now.Size - offset_ > kTailFirstBytes) {
        ReadAll(old);
        return true;
    }
    if (now.Size == offset_)
        return false;
    FileTail more = ReadFileFrom(journal_, offset_);
    read_ = more.Read;
    offset_ = more.End;
    std::vector<HistoryLine> added = ParseHistoryText(more.Text, most_);
    if (added.empty())
        return false;
    lines_.insert(lines_.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    if (lines_.size() > most_)
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(lines_.size() - most_));
    return true;
}

void JournalHistory::ReadAll(const Stamp& old)
{
    const FileTail current = ReadFileTail(journal_, most_, false);
    read_ = current.Read;
    offset_ = current.End;
    lines_ = ParseHistoryText(current.Text, most_);
    if (lines_.size() < most_) {
        const FileTail older = ReadFileTail(journal_ + L".1", most_ - lines_.size(), true);
        read_ += older.Read;
        std::vector<HistoryLine> before = ParseHistoryText(older.Text, most_ - lines_.size());
        lines_.insert(lines_.begin(), std::make_move_iterator(before.begin()), std::make_move_iterator(before.end()));
    }
    old_ = old;
    loaded_ = true;
}

void JournalHistory::Clear()
{
    lines_.clear();
    lines_.shrink_to_fit();
    loaded_ = false;
}

std::vector<std::size_t> FilterHistory(const std::vector<HistoryLine>& lines, std::wstring_view filter)
{
    std::vector<std::wstring> words;
    for (std::size_t at = 0; at < filter.size();) {
        const std::size_t end = std::min(filter.find(L' ', at), filter.size());
        if (end > at)
            words.push_back(Lowered(std::wstring(filter.substr(at, end - at))));
        at = end + 1;
    }
    std::vector<std::size_t> kept;
    std::wstring text;
    for (std::size_t i = lines.size(); i-- > 0;) {
        const HistoryLine& line = lines[i];
        if (!words.empty()) {
            text = Lowered(line.Time + L'\t' + line.Event + L'\t' + line.Program + L'\t' + line.Detail + L'\t' +
                           line.Picture);
            if (!std::all_of(words.begin(), words.end(),
                             [&](const std::wstring& word) { return text.find(word) != std::wstring::npos; }))
                continue;
        }
        kept.push_back(i);
    }
    return kept;
}

bool BeginsRestart(std::wstring_view event)
{
    for (const JournalEventWord& known : kJournalEvents) {
        if (known.BeginsRestart && std::equal(known.Word.begin(), known.Word.end(), event.begin(), event.end(),
                                              [](char a, wchar_t b) { return static_cast<wchar_t>(a) == b; }))
            return true;
    }
    return false;
}

std::vector<RestartCounts> CountRestarts(const std::vector<HistoryLine>& lines, const SYSTEMTIME& now)
{
    const std::int64_t at = TicksOf(now);
    std::vector<RestartCounts> counts;
    // A watchdog watches a few programs: a plain search costs less than a tree.
    std::vector<std::wstring> keys;
    for (const HistoryLine& line : lines) {
        if (line.When <= at - 7 * kTicksPerDay || !BeginsRestart(line.Event))
            continue;
        const std::wstring key = Lowered(line.Program);
        const std::size_t place = static_cast<std::size_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
        if (place == keys.size()) {
            keys.push_back(key);
            counts.push_back({line.Program});
        }
        RestartCounts& c = counts[place];
        ++c.Week;
        if (line.When > at - kTicksPerDay)
            ++c.Day;
    }
    std::sort(counts.begin(), counts.end(), [](const RestartCounts& a, const RestartCounts& b) {
        if (a.Day != b.Day)
            return a.Day > b.Day;
        if (a.Week != b.Week)
            return a.Week > b.Week;
        return a.Program < b.Program;
    });
    return counts;
}

std::wstring PicturePath(const HistoryLine& line, const std::wstring& journal)
{
    // Only what the pictures' writer puts there: any other path would open whatever the journal's
    // text names, a share's file (and the user's credentials sent to it) included.
    const std::wstring& name = line.Picture;
    if (name.size() <= 4 || Lowered(name.substr(name.size() - 4)) != L".png" ||
        name.find_first_of(L"\\/:") != std::wstring::npos)
        return {};
    const std::wstring base = journal.substr(0, journal.size() - std::min<std::size_t>(journal.size(), 4));
    const std::wstring folder = base + kEvidenceFolderEnd;
    const std::wstring path = folder + L'\\' + name;
    constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (!PlainFolder(folder) || attributes == INVALID_FILE_ATTRIBUTES || (attributes & kNotPlain))
        return {};
    return path;
}

}  // namespace app
