/*
 * Supplies a benchmark with its clock, its copied programs, a count of the desktop's windows and
 * readings of this process's own resource use. A ResourceMeter probes each system counter once,
 * when it is made, and keeps the answers as flags. Measure and Sources both follow those flags, so
 * the text names the source that the numbers came from. Where a counter gave 0, handles, GDI and
 * USER objects are counted by table or index lookups instead, and private memory is read from
 * another field.
 */
#include "BenchSupport.h"

#include <psapi.h>

#include <set>

#include "inspect/ProcessQueries.h"
#include "inspect/WindowQueries.h"
#include "tests/support/OwnHandles.h"
#include "tests/support/TestSupport.h"

namespace bench {

double NowMs()
{
    using namespace std::chrono;
    // The steady clock has no fixed epoch, so only the difference of two readings means anything;
    // the double keeps fractions of a millisecond.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

SYSTEMTIME SecondZeroNow()
{
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    t.wSecond = 0;
    return t;
}

Programs::Programs(const std::string& name, std::size_t count)
{
    for (std::size_t n = 0; n < count; ++n) {
        copies_.push_back(std::make_unique<vktest::CopiedProgram>(name + std::to_string(n) + ".exe"));
        // One copy with an empty path turns copied_ false for good, though the loop still makes
        // the rest. A name "app" and a count of 2 give app0.exe and app1.exe.
        copied_ = copied_ && !copies_.back()->Path().empty();
    }
}

bool Programs::Start(std::size_t n, std::vector<std::string> options)
{
    // Kept even when it does not become ready. running_ is in order of starting, so its index need
    // not be n.
    running_.push_back(std::make_unique<vktest::Fixture>(std::move(options), Path(n)));
    return running_.back()->Ready();
}

Desktop CountDesktop()
{
    const std::vector<HWND> windows = inspect::TopLevelWindows();
    // The set folds repeated owners: five windows of two processes give {5, 2}.
    std::set<DWORD> owners;
    for (HWND w : windows) {
        DWORD id = 0;
        ::GetWindowThreadProcessId(w, &id);
        owners.insert(id);
    }
    return {windows.size(), owners.size()};
}

namespace {

// GDI and USER handles are small table indices; their upper bits may be left 0 when asking. A
// lookup creates nothing, so this counts without changing what it counts.
constexpr UINT kHandleIndices = 0x10000;

std::uint64_t GdiObjectsByLookup()
{
    std::uint64_t n = 0;
    // Starts at 1 because index 0 would be the null handle.
    for (UINT i = 1; i < kHandleIndices; ++i) {
        if (::GetObjectType(reinterpret_cast<HGDIOBJ>(static_cast<ULONG_PTR>(i))))
            ++n;
    }
    return n;
}

std::uint64_t WindowsAndMenusByLookup()
{
    const DWORD me = ::GetCurrentProcessId();
    std::uint64_t n = 0;
    for (UINT i = 1; i < kHandleIndices; ++i) {
        const auto h = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(i));
        DWORD owner = 0;
        if (::IsWindow(h)) {
            ::GetWindowThreadProcessId(h, &owner);
            // Adds 1 only for a window of this process, as the lookup finds those of other
            // processes too.
            n += owner == me;
        } else if (::IsMenu(reinterpret_cast<HMENU>(h))) {
            ++n;
        }
    }
    return n;
}

PROCESS_MEMORY_COUNTERS_EX MemoryCounters()
{
    // Zeroed first, so a failed call reads as 0, which the constructor takes for a missing
    // counter.
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters);
    return counters;
}

}  // namespace

ResourceMeter::ResourceMeter()
{
    // A process that runs this far holds handles, brushes, windows and private memory, so a 0
    // means the counter is not there.
    apiHandles_ = vktest::HandlesByApi() != 0;
    apiGdi_ = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS) != 0;
    apiUser_ = ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS) != 0;
    apiPrivate_ = MemoryCounters().PrivateUsage != 0;
}

Resources ResourceMeter::Measure() const
{
    Resources r;
    r.handles = apiHandles_ ? vktest::HandlesByApi() : vktest::HandlesInSystemTable();
    r.gdi = apiGdi_ ? ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS) : GdiObjectsByLookup();
    r.user = apiUser_ ? ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS) : WindowsAndMenusByLookup();
    // Read once, so that both fields come from the same moment.
    const PROCESS_MEMORY_COUNTERS_EX m = MemoryCounters();
    // The commit charge of the process is its private memory; Windows gives it in both fields.
    r.privateBytes = apiPrivate_ ? m.PrivateUsage : m.PagefileUsage;
    return r;
}

std::string ResourceMeter::Sources() const
{
    const char* const stub = " gives 0 on this system; ";
    std::string s;
    s += apiHandles_ ? "handles: GetProcessHandleCount\n"
                     : std::string("handles: GetProcessHandleCount") + stub + "counted in the system handle table\n";
    s += apiGdi_ ? "GDI: GetGuiResources\n"
                 : std::string("GDI: GetGuiResources") + stub + "GDI objects found by looking up every handle index\n";
    s += apiUser_ ? "USER: GetGuiResources\n"
                  : std::string("USER: GetGuiResources") + stub +
                        "our windows and menus found by looking up every handle index\n";
    s += apiPrivate_ ? "private: GetProcessMemoryInfo PrivateUsage\n"
                     : "private: GetProcessMemoryInfo PrivateUsage" + std::string(stub) +
                           "PagefileUsage, the same commit charge\n";
    return s;
}

}  // namespace bench
