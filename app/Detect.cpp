// Detect mode: while the box is ticked, every tick fills the entry fields from the control
// under the mouse pointer.
#include "app/Vokta_Main.h"
#include "inspect/Func_ADD.h"
#include "vcl/Strings.h"

namespace app {

void TForm_Main::DetectAtPoint(POINT point)
{
    Edit_Comp->SetText({});
    HWND window = WindowFromPoint(point);
    char className[256];
    int length = GetClassNameA(window, className, 256);
    if (length <= 0)
        return;
    Edit_Comp->SetText(std::string_view(className, static_cast<size_t>(length)));

    const std::string path = inspect::GetWindowExePath(window);
    Edit_File->SetHint(vcl::Widen(path));
    Edit_File->ClearItems();
    Edit_File->SetItemIndex(Edit_File->Add(path));

    // The text read is that of the first direct child of the class, as the scan will read it,
    // not necessarily the control under the pointer.
    Memo1->Clear();
    Memo1->Add(inspect::ReadControlText(path, Edit_Comp->Text()));
    Edit_Code->SetText(Memo1->Line0());
}

void TForm_Main::Check_AutoTestClick()
{
    Edit_Code->SetFocus();
}

void TForm_Main::Edit_CodeKeyPress(wchar_t& key)
{
    if (key != L'\r' || !Check_AutoTest->Checked())
        return;
    key = 0;
    Check_AutoTest->SetChecked(false);
}

}  // namespace app
