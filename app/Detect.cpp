// Detect mode: while the box is ticked, every tick fills the entry fields from the control
// under the mouse pointer.
#include "app/Detect.h"
#include "app/MainWindow.h"
#include "inspect/ScanCache.h"
#include "inspect/UiaText.h"
#include "inspect/WindowQueries.h"
#include "util/Text.h"

namespace app {

bool DetectReadable(std::wstring_view text, std::wstring_view found)
{
    const std::wstring signature = util::SignatureOfText(text);
    return !text.empty() && (signature.empty() || util::ContainsText(found, signature));
}

bool MainWindow::DetectAtPoint(POINT point)
{
    HWND window = WindowFromPoint(point);
    // The watchdog's own window is no program to watch: a row made from it would have the
    // watchdog close and kill itself. The fields stay as they were.
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == GetCurrentProcessId())
        return true;
    ClassBox->SetCaption({});
    wchar_t className[256];
    int length = GetClassNameW(window, className, 256);
    if (length <= 0)
        return true;
    const std::wstring controlClass(className, static_cast<size_t>(length));
    ClassBox->SetCaption(controlClass);

    // One pass for the tick, as for a scan: pointing at the desktop asks each program once.
    inspect::ScanCache cache;
    const std::wstring path = inspect::GetWindowExePath(window, &cache);
    ProgramBox->SetHint(path);
    ProgramBox->ClearItems();
    ProgramBox->SetItemIndex(ProgramBox->Add(path));

    // The control pointed at is read itself. The scan, given its class and the signature, finds it
    // (or one of its class that shows the same) unless it lies where the scan does not look:
    // a top-level window, a window without a title, a program whose path is unknown.
    const std::wstring text = cache.ControlText(window).value_or(std::wstring());
    // A window without children that shows no control's text (none, or a top-level window's
    // title) may draw its texts: its UI Automation element under the pointer gives the row's
    // class and text.
    const bool drawn = !GetWindow(window, GW_CHILD) && (text.empty() || GetAncestor(window, GA_ROOT) == window);
    if (drawn && window != GetDesktopWindow() && window != GetShellWindow()) {
        const inspect::UiaElement element = inspect::UiaElementAt(window, point);
        if (!element.Text.empty()) {
            ClassBox->SetCaption(element.ClassField);
            dog_.SetLastText(element.Text);
            SignatureBox->SetCaption(util::SignatureOfText(element.Text));
            return true;
        }
    }
    // Any line break ends the signature: a row cannot hold one, and a line break made a space
    // would be text the control never shows.
    const std::wstring signature = util::SignatureOfText(text);
    // A search that does not find the signature gives what the scan reads for the class alone, so
    // that text is not asked for twice (a hung program would make the tick wait twice).
    const std::wstring found =
        signature.empty() ? std::wstring() : inspect::ReadControlText(path, controlClass, signature, &cache);
    const bool readable = DetectReadable(text, found);
    // Otherwise the fields show what the scan reads for the class alone.
    const std::wstring shown =
        readable ? text : signature.empty() ? inspect::ReadControlText(path, controlClass, {}, &cache) : found;
    dog_.SetLastText(shown);
    SignatureBox->SetCaption(util::SignatureOfText(shown));
    // The desktop is no program's control: nothing to say there.
    return readable || window == GetDesktopWindow() || window == GetShellWindow();
}

void MainWindow::FieldKeyPressed(wchar_t& key)
{
    if (key != L'\r' || !DetectBox->Checked())
        return;
    key = 0;
    DetectBox->SetChecked(false);
}

}  // namespace app
