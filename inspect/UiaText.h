// Texts that programs draw themselves (WPF, Qt, WinUI, Chromium...), which no Win32 control
// holds: read through UI Automation's flat API from the elements each window publishes. A row
// asks for them with the class field "UIA:<control type>".
//
// UI Automation calls into the target and can block there without end (a hung target, a
// provider that waits on its own thread), so every call runs on one worker thread of ours, in the
// multithreaded apartment, and is waited for with a bound. A read that overruns is abandoned and
// counts as no answer. The library is loaded on the first read: a watchdog without such rows
// never loads it.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace inspect {

class ScanCache;

// Longest wait for the elements of one window, and for those of a row's windows together.
inline constexpr DWORD kUiaWindowBoundMs = 3000;
inline constexpr DWORD kUiaRowBoundMs = 5000;
// A worker that overran is replaced only after this long: under Wine two threads inside UI
// Automation at once could deadlock, so a new one starts only once the old one is surely lost.
inline constexpr DWORD kUiaWorkerGraceMs = 30000;
// Elements looked at under one window; a read goes no further.
inline constexpr int kMaxUiaElementsPerWindow = 2048;

// Whether a class field asks UI Automation: it begins with "UIA:", in any case.
bool IsUiaClass(std::wstring_view classField) noexcept;
// The control type a "UIA:" field names (UIA's own names, "Text", "Edit", case ignored): its
// UIA id, 0 for "UIA:*" (any type), std::nullopt for an unknown name or a field of no UIA row.
std::optional<int> UiaControlType(std::wstring_view classField) noexcept;
// The class field for a control type id ("UIA:Text"); "UIA:*" for an id without a name.
std::wstring UiaClassField(int controlType);

// What a row's read found: the text its check looks at and the window it was read under, or
// that a window of the program did not answer (a message, or UI Automation within its bound).
struct UiaRead {
    std::wstring Text;
    HWND Window = nullptr;
    bool Answered = true;
};

// The text of a UIA row in the program's shown top-level windows, top of the Z order first: the
// Name of each element of the field's control type (and the Value of an Edit or a Document), the
// first that holds the signature, else the first element's. A window that does not answer
// ends the read. At most kUiaWindowBoundMs per window and kUiaRowBoundMs in all: a walk that
// reaches the bound ends with the elements read so far.
UiaRead ReadUiaText(std::wstring_view path, std::wstring_view classField, std::wstring_view signature,
                    ScanCache* cache = nullptr);

// The element under a point of a window that draws its own: the smallest with a text whose
// bounds hold the point. Empty Text when there is none or it did not answer within its bound.
struct UiaElement {
    std::wstring ClassField;
    std::wstring Text;
};
UiaElement UiaElementAt(HWND window, POINT point);

// Whether a program whose read did not answer still does not: the worker is held by a read of
// one of its processes, or one of its shown windows does not answer a message in time.
bool UiaNotAnswering(std::wstring_view path, ScanCache* cache = nullptr);

// Whether the worker is still held by an abandoned read of a window of this process: its rows
// count as not answering until it comes back.
bool UiaHeldBy(DWORD processId);

}  // namespace inspect
