/*
 * Finds running crash reporters that name a failed process, and reads or ends their dialogs.
 * FindCrashReports narrows the scan's process list by image name, opens each match, checks its
 * folder and session, and lets ReportedProcess take the failed process's id from the command line.
 * Each report owns the opened reporter handle, so EndReporter acts on that very process even if
 * its id would otherwise be reused. CrashDialog takes a reporter's id, and the window it returns
 * is what CrashDialogText reads.
 */
#include "inspect/CrashReports.h"

#include <charconv>

#include "inspect/PathRules.h"
#include "inspect/ProcessQueries.h"
#include "inspect/ScanCache.h"
#include "inspect/WindowQueries.h"
#include "util/Handle.h"

namespace inspect {
namespace {

// Where the system keeps its programs, and the 32-bit ones on 64-bit Windows.
const std::string& SystemFolder()
{
    // Asked once, at the first call, and kept until the program ends.
    static const std::string folder = SystemFolderText(::GetSystemDirectoryW);
    return folder;
}

const std::string& SystemTwinFolder()
{
    static const std::string folder = SystemFolderText(::GetSystemWow64DirectoryW);
    return folder;
}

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
            // A pair of quotes makes a word even when empty, so later words keep their places: a
            // "" b gives three words, the second empty.
            inWord = true;
        } else if ((c == L' ' || c == L'\t') && !quoted) {
            if (inWord)
                words.push_back(std::move(word));
            // A moved-from string has no promised content, so it is emptied before the next word.
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // No blank follows the last word; an unclosed quote also ends here, holding the rest of the
    // line.
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

// The switches are written in lower case; a reporter may be given them in either.
bool IsSwitch(const std::wstring& word, std::string_view name)
{
    // An empty name matches nothing, not even the empty word that "" leaves.
    if (name.empty() || word.size() != name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const wchar_t c = word[i] >= L'A' && word[i] <= L'Z' ? word[i] + (L'a' - L'A') : word[i];
        if (c != static_cast<unsigned char>(name[i]))
            return false;
    }
    return true;
}

// Accepts plain decimal digits that fit a DWORD and are not 0: "0012" gives 12, while
// "4294967296", "-5" and an empty word give nothing.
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
        for (std::size_t i = 1; i < words.size(); ++i) {
            // All words are searched before the id is read, because a no-crash switch counts even
            // after the id.
            if (IsSwitch(words[i], kind.NoCrash[0]) || IsSwitch(words[i], kind.NoCrash[1]))
                return std::nullopt;
        }
        // The bound leaves room for a value, so a switch standing last is ignored. The first
        // switch with a word after it decides, even if that word is no valid id.
        for (std::size_t i = 1; i + 1 < words.size(); ++i) {
            if (IsSwitch(words[i], kind.Switch))
                return ProcessId(words[i + 1]);
        }
    }
    return std::nullopt;
}

// Both name and folder must match, so a program merely named like a reporter is refused, as is a
// path without a folder.
bool IsSystemReporter(std::string_view imagePath, std::string_view systemFolder, std::string_view twinFolder)
{
    const std::size_t slash = imagePath.find_last_of("\\/");
    if (slash == std::string_view::npos)
        return false;
    const std::string_view folder = imagePath.substr(0, slash), name = imagePath.substr(slash + 1);
    bool reporter = false;
    for (const CrashReporterKind& kind : kCrashReporters)
        reporter = reporter || SamePath(name, kind.Image);
    // An image such as "\x.exe" has an empty folder part; an empty folder text must not be
    // compared with it.
    return reporter && ((!systemFolder.empty() && SamePath(folder, systemFolder)) ||
                        (!twinFolder.empty() && SamePath(folder, twinFolder)));
}

std::vector<CrashReport> FindCrashReports(ScanCache& cache)
{
    std::vector<CrashReport> reports;
    for (const ProcessEntry& process : cache.Processes()) {
        // The name is tested first, so that other processes are never opened.
        bool named = false;
        for (const CrashReporterKind& kind : kCrashReporters)
            named = named || SamePath(process.ExeName, kind.Image);
        if (!named)
            continue;
        // Reading the parameter block needs the right to read memory, which the system's own
        // query for the command line spares.
        util::KernelHandle reporter = OpenForQuery(process.Id, PROCESS_TERMINATE | PROCESS_VM_READ);
        if (!reporter)
            reporter = OpenForQuery(process.Id, PROCESS_TERMINATE);
        // A dialog in another user's session is not ours to answer.
        if (!reporter || !IsSystemReporter(GetProcessImagePath(reporter.get()), SystemFolder(), SystemTwinFolder()) ||
            !InOurSession(process.Id))
            continue;
        const std::optional<std::wstring> line = ProcessCommandLine(reporter.get());
        if (!line)
            continue;
        // The handle moves into the report, which keeps the reporter open for EndReporter.
        if (const std::optional<DWORD> reported = ReportedProcess(process.ExeName, *line))
            reports.push_back({std::move(reporter), process.Id, *reported});
    }
    return reports;
}

// Does nothing without a handle, and does not wait for the process to end.
void EndReporter(const CrashReport& report)
{
    if (report.Process)
        ::TerminateProcess(report.Process.get(), 1);
}

// The first visible window in the cache's order, or null while the reporter shows none.
HWND CrashDialog(ScanCache& cache, DWORD reporter)
{
    for (const HWND window : cache.WindowsOf(reporter)) {
        if (::IsWindowVisible(window))
            return window;
    }
    return nullptr;
}

// Takes the first of up to eight Static controls whose text is not blank, untrimmed; failing that,
// the dialog's own text.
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
