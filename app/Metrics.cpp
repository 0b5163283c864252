#include "app/Metrics.h"

#include <windows.h>

#include "util/Digits.h"
#include "util/Handle.h"
#include "util/Strings.h"

namespace app {

namespace {

struct Family {
    const char* Name;
    const char* Type;
    const char* Help;
};
// In the file's order; the first six tell of the watchdog, the rest of each row.
constexpr Family kFamilies[] = {
    {"voktacheck_up", "gauge", "1 while the watchdog runs."},
    {"voktacheck_start_time_seconds", "gauge", "Start of the watchdog."},
    {"voktacheck_last_scan_time_seconds", "gauge", "Start of the last scan."},
    {"voktacheck_scan_duration_seconds", "gauge", "The last scan, its restarts included."},
    {"voktacheck_paused", "gauge", "1 while nothing is watched: paused, or halted by a list others can write."},
    {"voktacheck_list_rows", "gauge", "Rows of the list file."},
    {"voktacheck_restarts_total", "counter", "Restarts since the watchdog started."},
    {"voktacheck_program_running", "gauge", "1 when the program ran at the last scan or restart."},
    {"voktacheck_program_memory_bytes", "gauge", "Private bytes of the program's largest process."},
    {"voktacheck_last_restart_time_seconds", "gauge", "The program's last restart."},
    {"voktacheck_backing_off", "gauge", "1 while the restart budget holds restarts back."},
};
enum FamilyIndex { kUp, kStartTime, kLastScan, kScanDuration, kPaused, kListRows, kRestarts, kRunning, kMemory, kLastRestart, kBackingOff };

// Appends in place: a scan of many rows pays for the text in its own time.
class Writer {
public:
    explicit Writer(std::size_t size) { text_.reserve(size); }
    void Head(FamilyIndex f)
    {
        family_ = kFamilies[f].Name;
        Put({"# HELP ", family_, " ", kFamilies[f].Help, "\n# TYPE ", family_, " ", kFamilies[f].Type, "\n"});
    }
    // family{labels,more} value; the braces only where there are labels.
    void Sample(std::uint64_t value, std::string_view labels = {}, std::string_view more = {})
    {
        text_ += family_;
        if (!labels.empty() || !more.empty())
            Put({"{", labels, labels.empty() || more.empty() ? "" : ",", more, "}"});
        text_ += ' ';
        text_ += util::Digits<char>(value);
        text_ += '\n';
    }
    void Put(std::initializer_list<std::string_view> parts)
    {
        for (const std::string_view part : parts)
            text_ += part;
    }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
    std::string_view family_;
};

std::string RowLabels(const WatchRow& row)
{
    std::string labels;
    const std::pair<const char*, const std::wstring*> parts[] = {
        {"program=\"", &row.Entry.ProgramPath}, {"\",class=\"", &row.Entry.ControlClass}, {"\",signature=\"", &row.Entry.Signature}};
    for (const auto& [name, value] : parts) {
        labels += name;
        labels += MetricsLabel(Utf8(*value));
    }
    return labels + '"';
}

}  // namespace

std::string MetricsLabel(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string MetricsText(const MetricsState& state)
{
    const WatchRows& rows = *state.Rows;
    const Supervisor& supervision = *state.Supervision;
    std::vector<std::string> labels;
    labels.reserve(rows.Count());
    std::size_t size = 2048;
    for (std::size_t i = 0; i < rows.Count(); ++i) {
        labels.push_back(RowLabels(rows[i]));
        // Eleven samples of a row, each its labels and up to 64 characters more.
        size += 11 * (labels.back().size() + 64);
    }
    Writer w(size);
    const std::uint64_t watchdog[] = {state.Up, static_cast<std::uint64_t>(state.StartTime),
                                      static_cast<std::uint64_t>(supervision.LastScanTime()), 0,
                                      supervision.Paused() || supervision.Halted()};
    for (int f = kUp; f <= kPaused; ++f) {
        w.Head(static_cast<FamilyIndex>(f));
        if (f != kScanDuration) {
            w.Sample(watchdog[f]);
            continue;
        }
        // The one fraction, to the microsecond, without the C library's floating-point formatting.
        const auto micro = static_cast<std::uint64_t>(supervision.LastScanSeconds() * 1e6 + 0.5);
        w.Put({kFamilies[kScanDuration].Name, " ", util::Digits<char>(micro / 1000000), ".",
               util::Digits<char>(micro % 1000000, 6), "\n"});
    }
    w.Head(kListRows);
    w.Sample(rows.Count(), "state=\"shown\"");
    w.Sample(rows.KeptRows(), "state=\"kept\"");

    std::string causes[std::size(kRestartCauses)];
    for (std::size_t c = 0; c < std::size(kRestartCauses); ++c)
        causes[c] = "cause=\"" + std::string(kRestartCauses[c]) + "\"";
    for (int f = kRestarts; f <= kBackingOff; ++f) {
        w.Head(static_cast<FamilyIndex>(f));
        for (std::size_t i = 0; i < rows.Count(); ++i) {
            const WatchRow& row = rows[i];
            if (f == kRestarts) {
                for (std::size_t c = 0; c < std::size(kRestartCauses); ++c)
                    w.Sample(row.Restarts[c], labels[i], causes[c]);
            } else if (f == kRunning && row.Running) {
                w.Sample(*row.Running ? 1 : 0, labels[i]);
            } else if (f == kMemory && row.MemoryBytes) {
                w.Sample(*row.MemoryBytes, labels[i]);
            } else if (f == kLastRestart && row.LastRestart > 0) {
                w.Sample(static_cast<std::uint64_t>(row.LastRestart), labels[i]);
            } else if (f == kBackingOff) {
                w.Sample(supervision.BackingOff(row) ? 1 : 0, labels[i]);
            }
        }
    }
    return w.Take();
}

bool WriteMetricsFile(const std::wstring& folder, std::string_view text)
{
    const std::wstring target = folder + L"\\" + kMetricsFileName;
    // Not ending in .prom, so a collector never reads it.
    const std::wstring temporary = target + L".tmp";
    {
        const util::FileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return false;
        DWORD written = 0;
        if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written != text.size()) {
            DeleteFileW(temporary.c_str());
            return false;
        }
    }
    if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}

}  // namespace app
