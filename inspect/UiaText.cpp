#include "inspect/UiaText.h"

#include <oleauto.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "inspect/PathRules.h"
#include "inspect/ScanCache.h"
#include "util/Handle.h"
#include "util/Lock.h"
#include "util/Strings.h"
#include "util/SystemLibrary.h"
#include "util/Text.h"

namespace inspect {
namespace {

// The flat API's declarations, which MinGW-w64's headers lack.
using HUiaNode = void*;
enum UiaConditionType { kConditionTrue = 0 };
struct UiaCondition {
    int ConditionType;
};
struct UiaCacheRequest {
    UiaCondition* pViewCondition;
    int Scope;
    int* pProperties;
    int cProperties;
    int* pPatterns;
    int cPatterns;
    int automationElementMode;
};
constexpr int kTreeScopeElement = 1;
constexpr int kElementModeFull = 1;
constexpr int kNextSibling = 1;
constexpr int kFirstChild = 3;

constexpr int kBoundingRectangleProperty = 30001;
constexpr int kControlTypeProperty = 30003;
constexpr int kNameProperty = 30005;
constexpr int kValueProperty = 30045;
constexpr int kEditType = 50004;
constexpr int kDocumentType = 50030;
constexpr int kFirstControlType = 50000;
constexpr std::size_t kMaxTextChars = 2048;
// Time left for the calls under way when a walk stops at its deadline.
constexpr DWORD kWalkMarginMs = 500;

// UIA's control types, from 50000 on, by their own names.
constexpr std::array<std::string_view, 41> kTypeNames = {
    "Button",   "Calendar",  "CheckBox",   "ComboBox",  "Edit",     "Hyperlink",    "Image",     "ListItem",
    "List",     "Menu",      "MenuBar",    "MenuItem",  "ProgressBar", "RadioButton", "ScrollBar", "Slider",
    "Spinner",  "StatusBar", "Tab",        "TabItem",   "Text",     "ToolBar",      "ToolTip",   "Tree",
    "TreeItem", "Custom",    "Group",      "Thumb",     "DataGrid", "DataItem",     "Document",  "SplitButton",
    "Window",   "Pane",      "Header",     "HeaderItem", "Table",   "TitleBar",     "Separator", "SemanticZoom",
    "AppBar"};

constexpr std::string_view kPrefix = "UIA:";

// The library's functions and the few of COM's that go with them, bound on the worker's first
// read.
struct UiaApi {
    HRESULT(WINAPI* NodeFromHandle)(HWND, HUiaNode*);
    HRESULT(WINAPI* Navigate)(HUiaNode, int, UiaCondition*, UiaCacheRequest*, SAFEARRAY**, BSTR*);
    HRESULT(WINAPI* GetPropertyValue)(HUiaNode, int, VARIANT*);
    HRESULT(WINAPI* NodeFromVariant)(VARIANT*, HUiaNode*);
    BOOL(WINAPI* NodeRelease)(HUiaNode);
    HRESULT(WINAPI* AccessData)(SAFEARRAY*, void**);
    HRESULT(WINAPI* UnaccessData)(SAFEARRAY*);
    HRESULT(WINAPI* Destroy)(SAFEARRAY*);
    HRESULT(WINAPI* GetLBound)(SAFEARRAY*, UINT, LONG*);
    HRESULT(WINAPI* GetUBound)(SAFEARRAY*, UINT, LONG*);
    HRESULT(WINAPI* Clear)(VARIANT*);
    UINT(WINAPI* StringLength)(BSTR);
    void(WINAPI* FreeString)(BSTR);

    bool Complete() const noexcept
    {
        return NodeFromHandle && Navigate && GetPropertyValue && NodeFromVariant && NodeRelease && AccessData &&
               UnaccessData && Destroy && GetLBound && GetUBound && Clear && StringLength && FreeString;
    }
};

const UiaApi* Api()
{
    static const UiaApi api = [] {
        const HMODULE uia = util::SystemLibrary(L"uiautomationcore.dll");
        const HMODULE ole = util::SystemLibrary(L"oleaut32.dll");
        UiaApi a{};
        a.NodeFromHandle = util::BindFunction<decltype(a.NodeFromHandle)>(uia, "UiaNodeFromHandle");
        a.Navigate = util::BindFunction<decltype(a.Navigate)>(uia, "UiaNavigate");
        a.GetPropertyValue = util::BindFunction<decltype(a.GetPropertyValue)>(uia, "UiaGetPropertyValue");
        a.NodeFromVariant = util::BindFunction<decltype(a.NodeFromVariant)>(uia, "UiaHUiaNodeFromVariant");
        a.NodeRelease = util::BindFunction<decltype(a.NodeRelease)>(uia, "UiaNodeRelease");
        a.AccessData = util::BindFunction<decltype(a.AccessData)>(ole, "SafeArrayAccessData");
        a.UnaccessData = util::BindFunction<decltype(a.UnaccessData)>(ole, "SafeArrayUnaccessData");
        a.Destroy = util::BindFunction<decltype(a.Destroy)>(ole, "SafeArrayDestroy");
        a.GetLBound = util::BindFunction<decltype(a.GetLBound)>(ole, "SafeArrayGetLBound");
        a.GetUBound = util::BindFunction<decltype(a.GetUBound)>(ole, "SafeArrayGetUBound");
        a.Clear = util::BindFunction<decltype(a.Clear)>(ole, "VariantClear");
        a.StringLength = util::BindFunction<decltype(a.StringLength)>(ole, "SysStringLen");
        a.FreeString = util::BindFunction<decltype(a.FreeString)>(ole, "SysFreeString");
        return a;
    }();
    return api.Complete() ? &api : nullptr;
}

// One read the worker does: the texts of one window's elements, or the element at a point.
struct Job {
    HWND Window = nullptr;
    int ControlType = 0;
    std::string Signature;
    bool AtPoint = false;
    POINT Point{};
    DWORD Deadline = 0;  // tick count past which the worker reads no more properties
    // What it found.
    std::optional<std::string> First;  // the first element's text
    std::optional<std::string> Match;  // the first text that holds the signature
    UiaElement Element;                // at the point
};

class Property {
public:
    Property(const UiaApi& api, HUiaNode node, int id) : api_(api)
    {
        value_.vt = VT_EMPTY;
        if (FAILED(api.GetPropertyValue(node, id, &value_)))
            api.Clear(&value_);
    }
    ~Property() { api_.Clear(&value_); }
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    std::optional<int> Int() const
    {
        return value_.vt == VT_I4 ? std::optional<int>(value_.lVal) : std::nullopt;
    }
    // The text, at most kMaxTextChars characters as a control's message gives it.
    std::string Text() const
    {
        if (value_.vt != VT_BSTR || !value_.bstrVal)
            return {};
        const std::wstring_view text(value_.bstrVal, api_.StringLength(value_.bstrVal));
        return util::Narrow(text.substr(0, kMaxTextChars));
    }
    // Left, top, width and height on the screen.
    std::optional<std::array<double, 4>> Bounds() const
    {
        if (value_.vt != (VT_ARRAY | VT_R8) || !value_.parray)
            return std::nullopt;
        void* data = nullptr;
        LONG low = 0;
        LONG high = -1;
        api_.GetLBound(value_.parray, 1, &low);
        api_.GetUBound(value_.parray, 1, &high);
        if (high - low + 1 < 4 || FAILED(api_.AccessData(value_.parray, &data)))
            return std::nullopt;
        std::array<double, 4> bounds{};
        std::copy_n(static_cast<const double*>(data), 4, bounds.begin());
        api_.UnaccessData(value_.parray);
        return bounds;
    }

private:
    const UiaApi& api_;
    VARIANT value_;
};

bool PastDeadline(DWORD deadline) noexcept { return static_cast<LONG>(::GetTickCount() - deadline) >= 0; }

// The element next to node in a direction, or null. Conditions on a property and cache
// requests with properties are beyond Wine 8: every element is taken and each property of a
// node is read by itself (correct on Windows too).
HUiaNode Navigate(const UiaApi& api, HUiaNode node, int direction)
{
    UiaCondition all{kConditionTrue};
    UiaCacheRequest request{&all, kTreeScopeElement, nullptr, 0, nullptr, 0, kElementModeFull};
    SAFEARRAY* data = nullptr;
    BSTR tree = nullptr;
    HUiaNode found = nullptr;
    void* raw = nullptr;
    if (SUCCEEDED(api.Navigate(node, direction, &all, &request, &data, &tree)) && data &&
        SUCCEEDED(api.AccessData(data, &raw))) {
        // No property was asked for: the data holds the node alone.
        if (FAILED(api.NodeFromVariant(static_cast<VARIANT*>(raw), &found)))
            found = nullptr;
        api.UnaccessData(data);
    }
    if (data)
        api.Destroy(data);
    if (tree)
        api.FreeString(tree);
    return found;
}

// Visits the elements under a window's root in the order of the tree (each element, then its
// children) until visit returns false, the deadline passes or kMaxUiaElementsPerWindow were
// seen. Step by step rather than by one find, so that the worker comes back near its deadline
// however large the tree.
template <class Visit>
void WalkElements(const UiaApi& api, HWND window, DWORD deadline, Visit visit)
{
    HUiaNode root = nullptr;
    if (FAILED(api.NodeFromHandle(window, &root)) || !root)
        return;
    std::vector<HUiaNode> path{root};  // the last element visited and its ancestors
    HUiaNode next = Navigate(api, root, kFirstChild);
    for (int seen = 0;;) {
        if (next) {
            const bool more = visit(next) && ++seen < kMaxUiaElementsPerWindow && !PastDeadline(deadline);
            path.push_back(next);
            if (!more)
                break;
            next = Navigate(api, next, kFirstChild);
            continue;
        }
        if (path.size() == 1 || PastDeadline(deadline))
            break;
        const HUiaNode done = path.back();
        path.pop_back();
        next = Navigate(api, done, kNextSibling);
        api.NodeRelease(done);
    }
    for (HUiaNode node : path)
        api.NodeRelease(node);
}

void ReadTexts(const UiaApi& api, Job& job)
{
    WalkElements(api, job.Window, job.Deadline, [&](HUiaNode node) {
        const std::optional<int> type = Property(api, node, kControlTypeProperty).Int();
        if (!type || (job.ControlType != 0 && *type != job.ControlType))
            return true;
        // False once a text holds the signature.
        const auto take = [&](std::string text) {
            if (text.empty())
                return true;
            if (!job.Signature.empty() && util::ContainsText(text, job.Signature)) {
                job.Match = std::move(text);
                return false;
            }
            if (!job.First)
                job.First = std::move(text);
            return true;
        };
        return take(Property(api, node, kNameProperty).Text()) &&
               ((*type != kEditType && *type != kDocumentType) || take(Property(api, node, kValueProperty).Text()));
    });
}

void FindAtPoint(const UiaApi& api, Job& job)
{
    double smallest = 0;
    bool bounded = false;  // some element told its bounds
    UiaElement first;
    WalkElements(api, job.Window, job.Deadline, [&](HUiaNode node) {
        const std::optional<std::array<double, 4>> box = Property(api, node, kBoundingRectangleProperty).Bounds();
        if (box) {
            bounded = true;
            const auto [left, top, width, height] = *box;
            const double x = job.Point.x;
            const double y = job.Point.y;
            if (x < left || y < top || x >= left + width || y >= top + height ||
                (!job.Element.Text.empty() && width * height >= smallest))
                return true;
        } else if (!first.Text.empty()) {
            return true;
        }
        const std::optional<int> type = Property(api, node, kControlTypeProperty).Int();
        std::string text = Property(api, node, kNameProperty).Text();
        if (text.empty() && type && (*type == kEditType || *type == kDocumentType))
            text = Property(api, node, kValueProperty).Text();
        if (!type || text.empty())
            return true;
        if (box) {
            job.Element = {UiaClassField(*type), std::move(text)};
            smallest = (*box)[2] * (*box)[3];
        } else {
            first = {UiaClassField(*type), std::move(text)};
        }
        return true;
    });
    // Wine 8 tells no element's bounds: the window's first element with a text stands for the
    // point.
    if (!bounded)
        job.Element = std::move(first);
}

// The worker's side: a job is handed over through wake and given back through done.
struct WorkerState {
    util::KernelHandle Wake{::CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    util::KernelHandle Done{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::shared_ptr<Job> Pending;
    std::atomic<bool> Retired{false};
};

DWORD WINAPI WorkerMain(void* parameter)
{
    const std::unique_ptr<std::shared_ptr<WorkerState>> owned(static_cast<std::shared_ptr<WorkerState>*>(parameter));
    const std::shared_ptr<WorkerState> state = *owned;
    // The multithreaded apartment: UI Automation serves a client there without a message loop,
    // and several times faster than in a single-threaded one.
    using CoInitializeExFn = HRESULT(WINAPI*)(void*, DWORD);
    if (const auto init = util::SystemFunction<CoInitializeExFn>(L"ole32.dll", "CoInitializeEx"))
        init(nullptr, COINIT_MULTITHREADED);
    while (::WaitForSingleObject(state->Wake.get(), INFINITE) == WAIT_OBJECT_0 && !state->Retired) {
        const std::shared_ptr<Job> job = std::move(state->Pending);
        if (const UiaApi* api = Api(); api && job) {
            if (job->AtPoint)
                FindAtPoint(*api, *job);
            else
                ReadTexts(*api, *job);
        }
        ::SetEvent(state->Done.get());
    }
    return 0;
}

// The one worker, and whether it is still held by a read that was abandoned.
class WorkerPool {
public:
    // Runs the job within boundMs; false when it did not end in time (or no worker could start).
    bool Run(const std::shared_ptr<Job>& job, DWORD boundMs)
    {
        const std::lock_guard<util::Lock> lock(guard_);
        if (Held()) {
            if (::GetTickCount() - heldSince_ < kUiaWorkerGraceMs)
                return false;
            // Given up on: it leaves when it comes back, if ever.
            worker_->Retired = true;
            ::SetEvent(worker_->Wake.get());
            worker_.reset();
            held_ = false;
        }
        if (!worker_ && !Start())
            return false;
        // The walk stops short of the bound, so that a large tree read slowly counts as
        // answered with what was read: only a call that blocks overruns.
        job->Deadline = ::GetTickCount() + boundMs - std::min<DWORD>(boundMs / 2, kWalkMarginMs);
        worker_->Pending = job;
        ::ResetEvent(worker_->Done.get());
        ::SetEvent(worker_->Wake.get());
        if (::WaitForSingleObject(worker_->Done.get(), boundMs) == WAIT_OBJECT_0)
            return true;
        held_ = true;
        heldSince_ = ::GetTickCount();
        heldProcess_ = 0;
        ::GetWindowThreadProcessId(job->Window, &heldProcess_);
        return false;
    }

    bool HeldBy(DWORD processId)
    {
        const std::lock_guard<util::Lock> lock(guard_);
        return Held() && heldProcess_ == processId;
    }

private:
    // Whether an abandoned read still holds the worker; one that came back frees it.
    bool Held() noexcept
    {
        if (held_ && worker_ && ::WaitForSingleObject(worker_->Done.get(), 0) == WAIT_OBJECT_0)
            held_ = false;
        return held_;
    }

    bool Start()
    {
        auto state = std::make_shared<WorkerState>();
        if (!state->Wake || !state->Done)
            return false;
        auto* handed = new std::shared_ptr<WorkerState>(state);
        const util::KernelHandle thread(::CreateThread(nullptr, 0, WorkerMain, handed, 0, nullptr));
        if (!thread) {
            delete handed;
            return false;
        }
        worker_ = std::move(state);
        return true;
    }

    util::Lock guard_;
    std::shared_ptr<WorkerState> worker_;
    bool held_ = false;
    DWORD heldSince_ = 0;
    DWORD heldProcess_ = 0;
};

WorkerPool& Pool()
{
    static WorkerPool pool;
    return pool;
}

bool Shown(ScanCache*, HWND window) { return ::IsWindowVisible(window) != FALSE; }

// Whether the window's thread answers a message within boundMs; one the system takes for hung
// is given up on at once.
bool Answers(HWND window, DWORD boundMs) noexcept
{
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_NORMAL, boundMs, &result) != 0;
}

}  // namespace

bool IsUiaClass(std::string_view classField) noexcept
{
    return classField.size() >= kPrefix.size() && SamePath(classField.substr(0, kPrefix.size()), kPrefix);
}

std::optional<int> UiaControlType(std::string_view classField) noexcept
{
    if (!IsUiaClass(classField))
        return std::nullopt;
    const std::string_view name = classField.substr(kPrefix.size());
    if (name == "*")
        return 0;
    for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
        if (SamePath(name, kTypeNames[i]))
            return kFirstControlType + static_cast<int>(i);
    }
    return std::nullopt;
}

std::string UiaClassField(int controlType)
{
    const int index = controlType - kFirstControlType;
    const bool named = index >= 0 && index < static_cast<int>(kTypeNames.size());
    return std::string(kPrefix) + std::string(named ? kTypeNames[static_cast<std::size_t>(index)] : "*");
}

UiaRead ReadUiaText(std::string_view path, std::string_view classField, std::string_view signature, ScanCache* cache)
{
    UiaRead read;
    const std::optional<int> type = UiaControlType(classField);
    if (path.empty() || IsUnknown(path) || !type)
        return read;
    std::optional<ScanCache> own;
    if (!cache)
        cache = &own.emplace();
    const std::vector<HWND> windows = cache->Windows(path, Shown);
    const DWORD start = ::GetTickCount();
    for (const HWND window : windows) {
        DWORD processId = 0;
        ::GetWindowThreadProcessId(window, &processId);
        const DWORD spent = ::GetTickCount() - start;
        // A window that does not answer a message is not asked through UI Automation, which
        // would wait on it without end.
        if (spent >= kUiaRowBoundMs || UiaHeldBy(processId) ||
            !Answers(window, std::min(kUiaWindowBoundMs, kUiaRowBoundMs - spent))) {
            read.Answered = false;
            break;
        }
        auto job = std::make_shared<Job>();
        job->Window = window;
        job->ControlType = *type;
        job->Signature = std::string(signature);
        const DWORD left = kUiaRowBoundMs - std::min(kUiaRowBoundMs, ::GetTickCount() - start);
        if (left == 0 || !Pool().Run(job, std::min(kUiaWindowBoundMs, left))) {
            read.Answered = false;
            break;
        }
        if (job->Match) {
            read.Text = std::move(*job->Match);
            read.Window = window;
            return read;
        }
        if (job->First && !read.Window) {
            read.Text = std::move(*job->First);
            read.Window = window;
        }
    }
    if (!read.Window && !windows.empty())
        read.Window = windows.front();
    return read;
}

UiaElement UiaElementAt(HWND window, POINT point)
{
    if (!window || !Answers(window, kUiaWindowBoundMs))
        return {};
    auto job = std::make_shared<Job>();
    job->Window = window;
    job->AtPoint = true;
    job->Point = point;
    if (!Pool().Run(job, kUiaWindowBoundMs))
        return {};
    return job->Element;
}

bool UiaNotAnswering(std::string_view path, ScanCache* cache)
{
    std::optional<ScanCache> own;
    if (!cache)
        cache = &own.emplace();
    for (const HWND window : cache->Windows(path, Shown)) {
        DWORD processId = 0;
        ::GetWindowThreadProcessId(window, &processId);
        if (UiaHeldBy(processId) || !Answers(window, kUiaWindowBoundMs))
            return true;
    }
    return false;
}

bool UiaHeldBy(DWORD processId) { return Pool().HeldBy(processId); }

}  // namespace inspect
