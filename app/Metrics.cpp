#include "app/Metrics.h"

#include <windows.h>

#include "util/Digits.h"
#include "util/Handle.h"
#include "util/Strings.h"

namespace app {

namespace {

std::string Number(std::uint64_t value) { return util::Digits<char>(value); }

// Seconds to the microsecond, without the C library's floating-point formatting.
std::string Seconds(double seconds)
{
    const auto micro = static_cast<std::uint64_t>(seconds > 0 ? seconds * 1e6 + 0.5 : 0);
    return Number(micro / 1000000) + "." + util::Digits<char>(micro % 1000000, 6);
}

class Writer {
public:
    void Family(const char* name, const char* type, const char* help)
    {
        text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
    }
    void Sample(const char* name, const std::string& labels, const std::string& value)
    {
        text += name;
        if (!labels.empty())
            text += "{" + labels + "}";
        text += " " + value + "\n";
    }
    std::string text;
};

std::string RowLabels(const WatchRow& row)
{
    const auto utf8 = [](const std::string& ansi) { return MetricsLabel(Utf8(util::Widen(ansi))); };
    return "program=\"" + utf8(row.Entry.ProgramPath) + "\",class=\"" + utf8(row.Entry.ControlClass) +
           "\",signature=\"" + utf8(row.Entry.Signature) + "\"";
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
    Writer w;
    w.text.reserve(512 + rows.Count() * 1600);
    w.Family("voktacheck_up", "gauge", "1 while the watchdog runs, 0 once it has ended.");
    w.Sample("voktacheck_up", {}, state.Up ? "1" : "0");
    w.Family("voktacheck_start_time_seconds", "gauge", "When the watchdog started, in seconds since 1970.");
    w.Sample("voktacheck_start_time_seconds", {}, Number(static_cast<std::uint64_t>(state.StartTime)));
    w.Family("voktacheck_last_scan_time_seconds", "gauge",
             "When the last minute's scan began, in seconds since 1970 (0 before the first).");
    w.Sample("voktacheck_last_scan_time_seconds", {}, Number(static_cast<std::uint64_t>(supervision.LastScanTime())));
    w.Family("voktacheck_scan_duration_seconds", "gauge", "How long the last minute's scan took, its restarts included.");
    w.Sample("voktacheck_scan_duration_seconds", {}, Seconds(supervision.LastScanSeconds()));
    w.Family("voktacheck_paused", "gauge", "1 while watching is paused.");
    w.Sample("voktacheck_paused", {}, supervision.Paused() ? "1" : "0");
    w.Family("voktacheck_list_rows", "gauge", "Rows of the list file: shown and watched, or kept but not shown.");
    w.Sample("voktacheck_list_rows", "state=\"shown\"", Number(rows.Count()));
    w.Sample("voktacheck_list_rows", "state=\"kept\"", Number(rows.KeptRows()));

    std::vector<std::string> labels;
    labels.reserve(rows.Count());
    for (std::size_t i = 0; i < rows.Count(); ++i)
        labels.push_back(RowLabels(rows[i]));
    w.Family("voktacheck_restarts_total", "counter", "Restarts of the row's program since the watchdog started, by cause.");
    for (std::size_t i = 0; i < rows.Count(); ++i) {
        for (std::size_t c = 0; c < std::size(kRestartCauses); ++c)
            w.Sample("voktacheck_restarts_total", labels[i] + ",cause=\"" + std::string(kRestartCauses[c]) + "\"",
                     Number(rows[i].Restarts[c]));
    }
    w.Family("voktacheck_program_running", "gauge", "1 when the row's program ran at the last scan or restart.");
    for (std::size_t i = 0; i < rows.Count(); ++i) {
        if (rows[i].Running)
            w.Sample("voktacheck_program_running", labels[i], *rows[i].Running ? "1" : "0");
    }
    w.Family("voktacheck_program_memory_bytes", "gauge",
             "Private memory of the program's largest process at the last scan (rows with a memory limit).");
    for (std::size_t i = 0; i < rows.Count(); ++i) {
        if (rows[i].MemoryBytes)
            w.Sample("voktacheck_program_memory_bytes", labels[i], Number(*rows[i].MemoryBytes));
    }
    w.Family("voktacheck_last_restart_time_seconds", "gauge", "When the row's program was last restarted, in seconds since 1970.");
    for (std::size_t i = 0; i < rows.Count(); ++i) {
        if (rows[i].LastRestart > 0)
            w.Sample("voktacheck_last_restart_time_seconds", labels[i], Number(static_cast<std::uint64_t>(rows[i].LastRestart)));
    }
    w.Family("voktacheck_backing_off", "gauge", "1 while the restart budget holds the row's restarts back.");
    for (std::size_t i = 0; i < rows.Count(); ++i)
        w.Sample("voktacheck_backing_off", labels[i], supervision.BackingOff(rows[i]) ? "1" : "0");
    return std::move(w.text);
}

bool WriteMetricsFile(const std::wstring& folder, std::string_view text)
{
    const std::wstring target = folder + L"\\" + kMetricsFileName;
    // Named for this process, so two watchdogs writing into one folder do not share it; not
    // ending in .prom, so a collector never reads it.
    const std::wstring temporary = folder + L"\\voktacheck." + util::Digits(GetCurrentProcessId()) + L".tmp";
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
