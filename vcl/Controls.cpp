/*
 * Ties windows to C++ objects and turns their messages into virtual calls and events. CreateOwn
 * and CreateSystem both place the window through PlaceChild and finish with ApplyFont, but the
 * first binds the object during WM_NCCREATE and the second only afterwards, in Attach. From then
 * on StaticWndProc finds the object in the table, Dispatch runs its hooks and WndProc handles the
 * message, until WM_NCDESTROY undoes the binding. The table is shared without a lock, so all these
 * windows belong on one thread.
 */
#include "vcl/Controls.h"

#include <exception>
#include <stdexcept>
#include <unordered_map>

#include "util/SystemLibrary.h"
#include "vcl/Forms.h"

namespace vcl {

namespace {

// Which object stands behind each of our windows. A table of our own rather than
// GWLP_USERDATA, which foreign windows may fill, or a window property, which costs a trip
// to the window server on every message under Wine.
std::unordered_map<HWND, TWinControl*>& Objects()
{
    static std::unordered_map<HWND, TWinControl*> objects;
    return objects;
}

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

}  // namespace

UINT SystemDpi()
{
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

UINT WindowDpi(HWND hwnd)
{
    // Looked up rather than linked, so the program still starts on Windows 7 and 8.
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up once, on the first call; it stays null where the system lacks the function, and
    // every call then falls to SystemDpi.
    static const auto getDpiForWindow =
        util::BindFunction<GetDpiForWindowFn>(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow");
    UINT dpi = getDpiForWindow && hwnd ? getDpiForWindow(hwnd) : 0;
    return dpi ? dpi : SystemDpi();
}

TFont SongTi(int height, COLORREF color)
{
    TFont font;
    font.Name = L"宋体";
    font.Height = height;
    font.Charset = GB2312_CHARSET;
    font.Color = color;
    return font;
}

TWinControl::~TWinControl()
{
    // hwnd_ is already null when the window went first, for instance with its parent. Otherwise
    // the closing messages arrive during this call, when the derived part is gone, so no derived
    // override sees them.
    if (hwnd_)
        DestroyWindow(hwnd_);
}

TWinControl* TWinControl::FromHandle(HWND hwnd) noexcept
{
    auto& objects = Objects();
    auto it = objects.find(hwnd);
    return it == objects.end() ? nullptr : it->second;
}

void TWinControl::RegisterOwnClass(LPCWSTR name, UINT style, HBRUSH background, HICON icon)
{
    WNDCLASSEXW wc{};
    // The first registration stands: a later call with the same name returns here, and its style,
    // background and icon are ignored.
    if (GetClassInfoExW(Instance(), name, &wc))
        return;
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = StaticWndProc;
    wc.hInstance = Instance();
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name;
    if (!RegisterClassExW(&wc))
        throw std::runtime_error("Cannot register a window class");
}

TWinControl::CreateParams TWinControl::PlaceChild(const CreateParams& params, UINT dpi)
{
    parent_ = params.Parent;
    dpi_ = parent_ ? parent_->dpi_ : dpi ? dpi : SystemDpi();
    CreateParams p = params;
    if (parent_) {
        designed_ = true;
        // Kept unscaled, so rounding never adds up over DPI changes: a width of 75 becomes 113 at
        // 144 DPI (112.5 rounded) and is exactly 75 again back at 96.
        design_ = {p.Left, p.Top, p.Width, p.Height};
        p.Left = Scaled(p.Left);
        p.Top = Scaled(p.Top);
        p.Width = Scaled(p.Width);
        p.Height = Scaled(p.Height);
    }
    return p;
}

void TWinControl::CreateOwn(const CreateParams& params, UINT dpi)
{
    const CreateParams p = PlaceChild(params, dpi);
    HWND parent = p.Parent ? p.Parent->Handle() : p.ParentHandle;
    std::wstring caption(p.Caption);
    CreateWindowExW(p.ExStyle, p.ClassName, caption.c_str(), p.Style, p.Left, p.Top, p.Width, p.Height, parent,
                    nullptr, Instance(), this);
    // The returned handle is not needed: StaticWndProc stores it in hwnd_ during WM_NCCREATE, from
    // the this pointer passed above. A creation that fails later clears it again through
    // WM_NCDESTROY, so null covers both failures.
    if (!hwnd_)
        throw std::runtime_error("Cannot create a window");
    ApplyFont();
}

void TWinControl::CreateSystem(const CreateParams& params)
{
    const CreateParams p = PlaceChild(params, 0);
    HWND parent = p.Parent ? p.Parent->Handle() : p.ParentHandle;
    std::wstring caption(p.Caption);
    // No this pointer here: the system class's own procedure runs the creation messages, so the
    // object sees nothing before Attach.
    HWND hwnd = CreateWindowExW(p.ExStyle, p.ClassName, caption.c_str(), p.Style, p.Left, p.Top, p.Width, p.Height,
                                parent, nullptr, Instance(), nullptr);
    if (!hwnd)
        throw std::runtime_error("Cannot create a control");
    Attach(hwnd);
    ApplyFont();
}

void TWinControl::Attach(HWND hwnd)
{
    hwnd_ = hwnd;
    // Entered before the procedure is swapped, because StaticWndProc finds the object through this
    // table.
    Objects()[hwnd] = this;
    superProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWinControl::StaticWndProc)));
}

LRESULT CALLBACK TWinControl::StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    TWinControl* self = FromHandle(hwnd);
    // The first messages of a window, such as WM_GETMINMAXINFO, can come before WM_NCCREATE; they
    // find no object and go to DefWindowProcW below.
    if (!self && msg == WM_NCCREATE) {
        self = static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        if (self) {
            self->hwnd_ = hwnd;
            Objects()[hwnd] = self;
        }
    }
    if (!self)
        return DefWindowProcW(hwnd, msg, wp, lp);

    TMessage message{msg, wp, lp, 0};
    // No exception may cross the window procedure: an error that escapes a handler is
    // reported, the message is answered with 0 and the program goes on with its next one.
    try {
        self->Dispatch(message);
    } catch (const std::exception& e) {
        message.Result = 0;
        HandleException(e);
    } catch (...) {
        message.Result = 0;
        HandleException(std::runtime_error("Unknown error"));
    }
    // The last message a window gets. The binding is undone only after the object has handled it,
    // so the object must still exist here: a handler must not delete its own control. With hwnd_
    // null, the destructor will not destroy the window twice.
    if (msg == WM_NCDESTROY) {
        Objects().erase(hwnd);
        if (self->superProc_)
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(self->superProc_));
        self->hwnd_ = nullptr;
    }
    return message.Result;
}

void TWinControl::Dispatch(TMessage& message)
{
    // Index loop: a hook may remove itself or others while it runs.
    for (size_t i = 0; i < hooks_.size(); ++i) {
        // A copy, since RemoveHook may erase the entry being run and AddHook may move the whole
        // vector.
        TMessageHook fn = hooks_[i].fn;
        if (fn(message))
            return;
    }
    WndProc(message);
}

void TWinControl::WndProc(TMessage& message)
{
    TWinControl* sender = nullptr;
    switch (message.Msg) {
    case WM_COMMAND:
        sender = FromHandle(reinterpret_cast<HWND>(message.LParam));
        break;
    case WM_NOTIFY:
        sender = FromHandle(reinterpret_cast<const NMHDR*>(message.LParam)->hwndFrom);
        break;
    case CN_COMMAND:
    case CN_NOTIFY:
        return;  // a notification the control does not answer
    }
    if (sender && sender != this) {
        // WM_COMMAND (0x0111) comes back as 0xBD11, so a control can tell its own notification
        // from one sent by its children. The call goes straight to WndProc, past the sender's
        // hooks, and its result answers the parent's message.
        TMessage notice{CN_BASE + message.Msg, message.WParam, message.LParam, 0};
        sender->WndProc(notice);
        message.Result = notice.Result;
        return;
    }
    DefaultHandler(message);
}

bool TWinControl::AsksForEnter(const TMessage& message) noexcept
{
    // LParam may be null, when no particular key is asked about, and is a MSG pointer only for
    // this message, so it is read after both are checked.
    const auto* msg = reinterpret_cast<const MSG*>(message.LParam);
    return message.Msg == WM_GETDLGCODE && msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN;
}

void TWinControl::DefaultHandler(TMessage& message)
{
    message.Result = superProc_ ? CallWindowProcW(superProc_, hwnd_, message.Msg, message.WParam, message.LParam)
                                : DefWindowProcW(hwnd_, message.Msg, message.WParam, message.LParam);
}

void TWinControl::SetBounds(int left, int top, int width, int height)
{
    SetWindowPos(hwnd_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::ChangeScale(UINT dpi)
{
    dpi_ = dpi;
    // A window we only took over (a combo box's edit) keeps the font its owner gives it.
    if (hfont_)
        ApplyFont();
    if (designed_)
        SetBounds(Scaled(design_.left), Scaled(design_.top), Scaled(design_.right), Scaled(design_.bottom));
}

RECT TWinControl::BoundsRect() const
{
    RECT r{};
    GetWindowRect(hwnd_, &r);
    // A child is converted to its parent's client coordinates; a top-level window has the desktop
    // for a parent here and stays in screen coordinates.
    if (HWND parent = GetAncestor(hwnd_, GA_PARENT); parent && (GetWindowLongW(hwnd_, GWL_STYLE) & WS_CHILD))
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool TWinControl::Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }
void TWinControl::SetEnabled(bool value) { EnableWindow(hwnd_, value); }
// Reads the control's own style bit, so a shown control inside a hidden parent still counts as
// visible; IsWindowVisible would say no.
bool TWinControl::Visible() const { return (GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0; }
void TWinControl::SetVisible(bool value) { ShowWindow(hwnd_, value ? SW_SHOW : SW_HIDE); }
void TWinControl::SetFocus() { ::SetFocus(hwnd_); }

bool TWinControl::Focused() const
{
    HWND focus = GetFocus();
    return focus && (focus == hwnd_ || IsChild(hwnd_, focus));
}

bool TWinControl::TabStop() const { return (GetWindowLongW(hwnd_, GWL_STYLE) & WS_TABSTOP) != 0; }

void TWinControl::SetTabStop(bool value)
{
    LONG style = GetWindowLongW(hwnd_, GWL_STYLE);
    SetWindowLongW(hwnd_, GWL_STYLE, value ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
}

void TWinControl::SetFont(const TFont& font)
{
    font_ = font;
    ApplyFont();
}

void TWinControl::ApplyFont()
{
    // A negative height asks for the character height rather than the cell height: 11 at 144 DPI
    // is 16.5, rounded to 17 and passed as -17. The colour is no part of the font; TPanel reads it
    // when painting.
    util::GdiObject created(CreateFontW(-Scaled(font_.Height), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                        font_.Charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                        DEFAULT_PITCH | FF_DONTCARE, font_.Name.c_str()));
    // Redrawn only where it shows: a window still hidden draws once, when it is shown.
    if (hwnd_)
        SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(created.get()), IsWindowVisible(hwnd_));
    // Replaced only now, so the old font lasts until the window has been given the new one. A
    // filled hfont_ also tells ChangeScale that the font is ours to rescale.
    hfont_ = std::move(created);
}

void TWinControl::SetHint(std::wstring hint)
{
    hint_ = std::move(hint);
    if (Application)
        Application->UpdateHint(hwnd_, hint_);
}

std::wstring TWinControl::Caption() const
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
    return text;
}

void TWinControl::SetCaption(std::wstring_view caption)
{
    SetWindowTextW(hwnd_, std::wstring(caption).c_str());
}

int TWinControl::AddHook(TMessageHook hook)
{
    hooks_.push_back({nextHookId_, std::move(hook)});
    return nextHookId_++;
}

void TWinControl::RemoveHook(int id)
{
    for (auto it = hooks_.begin(); it != hooks_.end(); ++it) {
        if (it->id == id) {
            hooks_.erase(it);
            return;
        }
    }
}


// ---------------------------------------------------------------- TPanel

TPanel::TPanel(TWinControl* parent, int left, int top, int width, int height, std::wstring_view caption)
{
    RegisterOwnClass(L"VoktaPanel", CS_HREDRAW | CS_VREDRAW, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    // WS_CLIPCHILDREN keeps the panel's fill off its child controls, and WS_EX_CONTROLPARENT lets
    // Tab reach them.
    CreateOwn({L"VoktaPanel", caption, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
               WS_EX_CONTROLPARENT, left, top, width, height, parent});
}

void TPanel::SetBevel(UINT edge)
{
    edge_ = edge;
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TPanel::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Handle(), &ps);
        RECT r;
        GetClientRect(Handle(), &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &r, edge_, BF_RECT);
        std::wstring caption = Caption();
        if (!caption.empty()) {
            const util::SelectedObject font(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, Font().Color);
            DrawTextW(dc, caption.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        EndPaint(Handle(), &ps);
        return;
    }
    case WM_SETFONT:
        // DefWindowProcW keeps no font for a window, so the panel notes the handle itself. It is
        // borrowed: the base class owns the font and sends this message for each new one.
        hfont_ = reinterpret_cast<HFONT>(message.WParam);
        if (message.LParam)
            InvalidateRect(Handle(), nullptr, TRUE);
        return;
    case WM_GETFONT:
        message.Result = reinterpret_cast<LRESULT>(hfont_);
        return;
    case WM_SETTEXT:
        TWinControl::WndProc(message);
        InvalidateRect(Handle(), nullptr, TRUE);
        return;
    }
    TWinControl::WndProc(message);
}

// ---------------------------------------------------------------- TButton

TButton::TButton(TWinControl* parent, int left, int top, int width, int height, std::wstring_view caption)
{
    CreateSystem({L"BUTTON", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, left, top, width,
                  height, parent});
}

void TButton::Click()
{
    if (OnClick)
        OnClick();
}

void TButton::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CN_COMMAND:
        if (HIWORD(message.WParam) == BN_CLICKED)
            Click();
        return;
    case WM_SETCURSOR:
        if (LOWORD(message.LParam) == HTCLIENT) {
            ::SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));
            // TRUE ends the search for a cursor, which would otherwise go on to the parent and the
            // class cursor.
            message.Result = TRUE;
            return;
        }
        break;
    }
    TWinControl::WndProc(message);
}

// ---------------------------------------------------------------- TCheckBox

TCheckBox::TCheckBox(TWinControl* parent, int left, int top, int width, int height, std::wstring_view caption)
{
    CreateSystem({L"BUTTON", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, left, top, width,
                  height, parent});
}

bool TCheckBox::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool value)
{
    if (value == Checked())
        return;
    // BM_SETCHECK sends no BN_CLICKED, so the event is raised by hand, after the state is set: the
    // handler reads the new value from Checked. Setting the same value raises nothing.
    SendMessageW(Handle(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
    if (OnClick)
        OnClick();
}

void TCheckBox::WndProc(TMessage& message)
{
    // An auto check box flips itself before it reports the click, so Checked already gives the new
    // state here.
    if (message.Msg == CN_COMMAND && HIWORD(message.WParam) == BN_CLICKED && OnClick)
        OnClick();
    TWinControl::WndProc(message);
}

// ---------------------------------------------------------------- TEdit

TEdit::TEdit(TWinControl* parent, int left, int top, int width, int height)
{
    CreateSystem({L"EDIT", {}, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, left, top, width, height,
                  parent});
}

void TEdit::WndProc(TMessage& message)
{
    if (message.Msg == CN_COMMAND && HIWORD(message.WParam) == EN_CHANGE && OnChange) {
        // A handler that sets this edit's text brings on another EN_CHANGE and runs again inside
        // itself, so it has to know when to stop.
        OnChange();
        return;
    }
    TWinControl::WndProc(message);
}

// ---------------------------------------------------------------- TComboBox

TComboEdit::TComboEdit(TComboBox* combo, HWND edit) : combo_(combo) { Attach(edit); }

void TComboEdit::WndProc(TMessage& message)
{
    if (message.Msg == WM_GETDLGCODE) {
        // Enter goes to the box's key handler, not to the window as a dialog key.
        DefaultHandler(message);
        if (AsksForEnter(message))
            message.Result |= DLGC_WANTMESSAGE;
        return;
    }
    if (message.Msg == WM_CHAR) {
        auto key = static_cast<wchar_t>(message.WParam);
        // The handler may change the key: 0 drops the character, and a changed one, say a turned
        // into A, is what the edit receives.
        combo_->KeyPress(key);
        if (!key)
            return;
        message.WParam = key;
    }
    TWinControl::WndProc(message);
}

TComboBox::TComboBox(TWinControl* parent, int left, int top, int width, int height, TComboStyle style)
{
    // The tenfold height below is also what PlaceChild remembers, so the list keeps its room after
    // a DPI change: 20 gives 200 at 96 DPI and 300 at 144.
    DWORD kind = style == TComboStyle::csDropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN;
    // The height given to a combo box includes its drop-down list.
    CreateSystem({L"COMBOBOX", {}, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_AUTOHSCROLL | kind, 0, left,
                  top, width, height * 10, parent});
    if (style == TComboStyle::csDropDown) {
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        if (GetComboBoxInfo(Handle(), &info) && info.hwndItem)
            edit_ = std::make_unique<TComboEdit>(this, info.hwndItem);
    }
}

// Cannot wait for the base destructor, which runs after edit_ is destroyed. Destroying the combo
// first takes its edit window along and clears hwnd_ in both objects, so neither destructor that
// follows has a window left to destroy.
TComboBox::~TComboBox()
{
    // The edit goes with the combo's window; its object goes after, with the members.
    if (Handle())
        DestroyWindow(Handle());
}

int TComboBox::Count() const { return static_cast<int>(SendMessageW(Handle(), CB_GETCOUNT, 0, 0)); }

std::wstring TComboBox::Item(int index) const
{
    LRESULT len = SendMessageW(Handle(), CB_GETLBTEXTLEN, index, 0);
    if (len == CB_ERR)
        return {};
    std::wstring text(static_cast<size_t>(len) + 1, L'\0');
    len = SendMessageW(Handle(), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(len == CB_ERR ? 0 : static_cast<size_t>(len));
    return text;
}

// Appends, as the box is not sorted, and does not look for duplicates; the result is the new
// index, or negative on failure.
int TComboBox::Add(std::wstring_view text)
{
    const std::wstring wide(text);
    return static_cast<int>(SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str())));
}

void TComboBox::ClearItems()
{
    SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
    SetCaption({});
}

int TComboBox::FindExact(std::wstring_view text) const
{
    const std::wstring wide(text);
    return static_cast<int>(
        SendMessageW(Handle(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wide.c_str())));
}

int TComboBox::ItemIndex() const { return static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0)); }
void TComboBox::SetItemIndex(int index) { SendMessageW(Handle(), CB_SETCURSEL, index, 0); }
void TComboBox::SetDropDownCount(int count) { SendMessageW(Handle(), CB_SETMINVISIBLE, count, 0); }
HWND TComboBox::EditHandle() const { return edit_ ? edit_->Handle() : nullptr; }

void TComboBox::KeyPress(wchar_t& key)
{
    if (OnKeyPress)
        OnKeyPress(key);
}

void TComboBox::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CN_COMMAND:
        // Sent just before the list opens, so the handler can still fill it.
        if (HIWORD(message.WParam) == CBN_DROPDOWN && OnDropDown)
            OnDropDown();
        return;
    case WM_CHAR:
        // With an inner edit, TComboEdit gets the characters and calls KeyPress itself; this path
        // serves the box without one.
        if (!edit_) {
            auto key = static_cast<wchar_t>(message.WParam);
            KeyPress(key);
            if (!key)
                return;
            message.WParam = key;
        }
        break;
    }
    TWinControl::WndProc(message);
}

}  // namespace vcl
