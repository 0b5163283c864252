#include "inspect/CrashReports.h"

#include <charconv>

#include "inspect/PathRules.h"
#include "inspect/ProcessQueries.h"
#include "inspect/ScanCache.h"
#include "inspect/WindowQueries.h"
#include "util/Handle.h"

namespace inspect {
namespace {

// The command line split as the C runtime splits it, for the simple forms reporters are given:
// blanks part words, double quotes group them.
std::vector<std::wstring> Words(std::wstring_view line)
{
    std::vector<std::wstring> words;
    std::wstring word;
    bool quoted = false, inWord = false;
    for (const wchar_t c : line) {
        if (c == L'"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == L' ' || c == L'\t') && !quoted) {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

// The switches are written in lower case; a reporter may be given them in either.
bool IsSwitch(const std::wstring& word, std::string_view name)
{
    if (name.empty() || word.size() != name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const wchar_t c = word[i] >= L'A' && word[i] <= L'Z' ? word[i] + (L'a' - L'A') : word[i];
        if (c != static_cast<unsigned char>(name[i]))
            return false;
    }
    return true;
}

std::optional<DWORD> ProcessId(const std::wstring& word)
{
    std::string digits;
    for (const wchar_t c : word) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        digits += static_cast<char>(c);
    }
    DWORD id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || id == 0)
        return std::nullopt;
    return id;
}

}  // namespace

std::optional<DWORD> ReportedProcess(std::string_view image, std::wstring_view commandLine)
{
    for (const CrashReporterKind& kind : kCrashReporters) {
        if (!SamePath(image, kind.Image))
            continue;
        const std::vector<std::wstring> words = Words(commandLine);
        // The first word is the program itself.
        for (std::size_t i = 1; i + 1 < words.size(); ++i) {
            if (IsSwitch(words[i], kind.Switches[0]) || IsSwitch(words[i], kind.Switches[1]))
                return ProcessId(words[i + 1]);
        }
    }
    return std::nullopt;
}

std::vector<CrashReport> FindCrashReports(ScanCache& cache)
{
    std::vector<CrashReport> reports;
    for (const ProcessEntry& process : cache.Processes()) {
        bool reporter = false;
        for (const CrashReporterKind& kind : kCrashReporters)
            reporter = reporter || SamePath(process.ExeName, kind.Image);
        // A dialog in another user's session is not ours to answer.
        if (!reporter || !InOurSession(process.Id))
            continue;
        const std::optional<std::wstring> line = ProcessCommandLine(process.Id);
        if (!line)
            continue;
        if (const std::optional<DWORD> reported = ReportedProcess(process.ExeName, *line))
            reports.push_back({process.Id, *reported});
    }
    return reports;
}

void EndProcess(DWORD processId)
{
    if (processId == 0 || processId == ::GetCurrentProcessId())
        return;
    const util::KernelHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, processId));
    if (process)
        ::TerminateProcess(process.get(), 1);
}

HWND CrashDialog(ScanCache& cache, DWORD reporter)
{
    for (const HWND window : cache.WindowsOf(reporter)) {
        if (::IsWindowVisible(window))
            return window;
    }
    return nullptr;
}

std::string CrashDialogText(ScanCache& cache, HWND dialog)
{
    for (std::size_t n = 0; n < 8; ++n) {
        const HWND control = cache.Control(dialog, "Static", n);
        if (!control)
            break;
        const std::string& text = cache.StoredText(control);
        if (text.find_first_not_of(" \t\r\n") != std::string::npos)
            return text;
    }
    return ReadStoredText(dialog);
}

}  // namespace inspect
