// Detect mode: while the box is ticked, every tick fills the entry fields from the control
// under the mouse pointer.
#include "app/Vokta_Main.h"
#include "inspect/ScanCache.h"
#include "inspect/WindowQueries.h"
#include "util/Text.h"
#include "vcl/Strings.h"

namespace app {

bool TForm_Main::DetectAtPoint(POINT point)
{
    Edit_Comp->SetText({});
    HWND window = WindowFromPoint(point);
    char className[256];
    int length = GetClassNameA(window, className, 256);
    if (length <= 0)
        return true;
    const std::string controlClass(className, static_cast<size_t>(length));
    Edit_Comp->SetText(controlClass);

    // One pass for the tick, as for a scan: pointing at the desktop asks each program once.
    inspect::ScanCache cache;
    const std::string path = inspect::GetWindowExePath(window, &cache);
    Edit_File->SetHint(vcl::Widen(path));
    Edit_File->ClearItems();
    Edit_File->SetItemIndex(Edit_File->Add(path));

    // The control pointed at is read itself. The scan, given its class and first line, finds it
    // (or one of its class that shows the same) unless it lies where the scan does not look:
    // a top-level window, a window without a title, a program whose path is unknown.
    const std::string text = cache.ControlText(window).value_or(std::string());
    const std::string line = util::FirstLine(text);
    // A search that does not find the line gives what the scan reads for the class alone, so that
    // text is not asked for twice (a hung program would make the tick wait twice).
    const std::string found = line.empty() ? std::string() : inspect::ReadControlText(path, controlClass, line, &cache);
    const bool readable = !text.empty() && (line.empty() || util::ContainsText(found, line));
    Memo1->Clear();
    // Otherwise the fields show what the scan reads for the class alone.
    Memo1->Add(readable ? text : line.empty() ? inspect::ReadControlText(path, controlClass, {}, &cache) : found);
    Edit_Code->SetText(Memo1->Line0());
    // The desktop is no program's control: nothing to say there.
    return readable || window == GetDesktopWindow() || window == GetShellWindow();
}

void TForm_Main::Edit_CodeKeyPress(wchar_t& key)
{
    if (key != L'\r' || !Check_AutoTest->Checked())
        return;
    key = 0;
    Check_AutoTest->SetChecked(false);
}

}  // namespace app
