// The window base of our small stand-in for the VCL, and the standard controls the main
// window needs.
//
// How a message reaches its handler, the one route for every window:
// - One shape, TMessage: a handler reads Msg, WParam and LParam and sets Result (0 to begin with).
// - A window we own, of our own class or a subclassed system control, reaches its object through
//   the one window procedure (StaticWndProc, with the object table) and is handled in the
//   object's WndProc override; what that leaves goes to the base class's WndProc and at last to
//   DefaultHandler. Hidden helper windows (the timer's, the tray icon's) are such windows too.
// - A component watching a window it does not own (the tray icon watching its owner form and
//   the application window) hooks that window (AddHook): hooks see each message first, and one
//   that returns true ends the handling with its Result.
// - Controls raise On... events for the code that uses them. The WM_COMMAND or WM_NOTIFY a
//   control of ours sends its parent is handed back to the control's own WndProc as CN_COMMAND
//   or CN_NOTIFY, and the control raises its events from there.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/Handle.h"

namespace vcl {

struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

// A control's notification to its parent, as the parent hands it back to the control; the
// parameters are those of the WM_COMMAND or WM_NOTIFY.
inline constexpr UINT CN_BASE = 0xBC00;
inline constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
inline constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;

// Sees a message before the window handles it; true ends the handling with Result.
using TMessageHook = std::function<bool(TMessage&)>;

struct TFont {
    std::wstring Name = L"MS Sans Serif";
    int Height = 11;  // character height in pixels
    BYTE Charset = DEFAULT_CHARSET;
    COLORREF Color = GetSysColor(COLOR_WINDOWTEXT);
};

// The controls' own font: 宋体 at the given height, GB2312, so Chinese shows in any locale.
TFont SongTi(int height, COLORREF color = GetSysColor(COLOR_WINDOWTEXT));

// Places, sizes and font heights are designed at 96 dots per inch and scaled to the window's DPI.
inline constexpr UINT kDesignDpi = 96;
inline int ScaleToDpi(int designed, UINT dpi) noexcept { return MulDiv(designed, static_cast<int>(dpi), kDesignDpi); }
// The system's DPI, which a new top-level window starts with.
UINT SystemDpi();
// The DPI of the monitor the window is on, where the system tells it apart (Windows 10 on).
UINT WindowDpi(HWND hwnd);

class TWinControl {
public:
    TWinControl(const TWinControl&) = delete;
    TWinControl& operator=(const TWinControl&) = delete;
    virtual ~TWinControl();

    HWND Handle() const noexcept { return hwnd_; }
    static TWinControl* FromHandle(HWND hwnd) noexcept;
    TWinControl* Parent() const noexcept { return parent_; }

    // In pixels at the current DPI; a later DPI change puts the control back at its designed place.
    void SetBounds(int left, int top, int width, int height);
    RECT BoundsRect() const;  // relative to the parent's client area
    UINT Dpi() const noexcept { return dpi_; }
    int Scaled(int designed) const noexcept { return ScaleToDpi(designed, dpi_); }
    // Lays the control out for another DPI: its designed place and its font, scaled.
    virtual void ChangeScale(UINT dpi);
    bool Enabled() const;
    void SetEnabled(bool value);
    bool Visible() const;
    virtual void SetVisible(bool value);
    void SetFocus();
    bool Focused() const;
    bool TabStop() const;
    void SetTabStop(bool value);
    const TFont& Font() const noexcept { return font_; }
    void SetFont(const TFont& font);
    const std::wstring& Hint() const noexcept { return hint_; }
    void SetHint(std::wstring hint);

    // The window's text: a caption, or what an edit or combo box holds.
    std::wstring Caption() const;
    void SetCaption(std::wstring_view caption);

    int AddHook(TMessageHook hook);
    void RemoveHook(int id);

protected:
    TWinControl() = default;

    struct CreateParams {
        LPCWSTR ClassName;
        std::wstring_view Caption;
        DWORD Style = WS_CHILD | WS_VISIBLE;
        DWORD ExStyle = 0;
        int Left = CW_USEDEFAULT, Top = CW_USEDEFAULT, Width = CW_USEDEFAULT, Height = CW_USEDEFAULT;
        TWinControl* Parent = nullptr;
        HWND ParentHandle = nullptr;  // an owner that is not one of ours
    };
    // A window of a class registered with StaticWndProc (see RegisterOwnClass). A child of one of
    // our controls takes its parent's DPI, and its place is designed at 96 DPI; a top-level
    // window's place is in pixels, and its DPI is given (0: the system's).
    void CreateOwn(const CreateParams& params, UINT dpi = 0);
    // A system control (button, edit, list view...), subclassed into StaticWndProc.
    void CreateSystem(const CreateParams& params);
    // Takes over a window that another control created, such as a combo box's edit.
    void Attach(HWND hwnd);
    static void RegisterOwnClass(LPCWSTR name, UINT style, HBRUSH background, HICON icon = nullptr);

    virtual void WndProc(TMessage& message);
    // Whether a WM_GETDLGCODE asks about Enter going down: a control that answers
    // DLGC_WANTMESSAGE gets the key rather than the window's dialog keys.
    static bool AsksForEnter(const TMessage& message) noexcept;
    // The class's own handling: the system control's, or DefWindowProc for a class of ours.
    void DefaultHandler(TMessage& message);

private:
    static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void Dispatch(TMessage& message);
    // Scales a child's designed place to the parent's DPI, and remembers the design; a window
    // without a parent of ours takes dpi, or the system's when that is 0.
    CreateParams PlaceChild(const CreateParams& params, UINT dpi);
    void ApplyFont();

    HWND hwnd_ = nullptr;
    UINT dpi_ = kDesignDpi;
    bool designed_ = false;  // only children placed by their creator have a designed place
    RECT design_{};          // left, top, width, height at 96 DPI
    WNDPROC superProc_ = nullptr;
    TWinControl* parent_ = nullptr;
    TFont font_;
    util::GdiObject hfont_;
    std::wstring hint_;
    struct Hook {
        int id;
        TMessageHook fn;
    };
    std::vector<Hook> hooks_;
    int nextHookId_ = 1;
};

// A panel: a raised bevel with a centred caption, and a parent for other controls.
class TPanel : public TWinControl {
public:
    TPanel(TWinControl* parent, int left, int top, int width, int height, std::wstring_view caption = {});
    void SetBevel(UINT edge);  // a DrawEdge edge: BDR_RAISEDOUTER by default

protected:
    void WndProc(TMessage& message) override;

private:
    UINT edge_ = BDR_RAISEDOUTER;
    HFONT hfont_ = nullptr;
};

class TButton : public TWinControl {
public:
    TButton(TWinControl* parent, int left, int top, int width, int height, std::wstring_view caption);
    std::function<void()> OnClick;
    void Click();

protected:
    void WndProc(TMessage& message) override;
};

class TCheckBox : public TWinControl {
public:
    TCheckBox(TWinControl* parent, int left, int top, int width, int height, std::wstring_view caption = {});
    bool Checked() const;
    // As in the VCL, changing the state from code runs OnClick too.
    void SetChecked(bool value);
    std::function<void()> OnClick;

protected:
    void WndProc(TMessage& message) override;
};

class TEdit : public TWinControl {
public:
    TEdit(TWinControl* parent, int left, int top, int width, int height);
    // The text changed, by the user or the program.
    std::function<void()> OnChange;

protected:
    void WndProc(TMessage& message) override;
};

class TComboBox;

// The edit box inside an editable combo box, so its keys reach the combo's OnKeyPress.
class TComboEdit : public TWinControl {
public:
    TComboEdit(TComboBox* combo, HWND edit);

protected:
    void WndProc(TMessage& message) override;

private:
    TComboBox* combo_;
};

enum class TComboStyle { csDropDown, csDropDownList };

class TComboBox : public TWinControl {
public:
    TComboBox(TWinControl* parent, int left, int top, int width, int height, TComboStyle style);
    ~TComboBox() override;

    int Count() const;
    std::wstring Item(int index) const;
    int Add(std::wstring_view text);
    void ClearItems();                             // items and text
    int FindExact(std::wstring_view text) const;    // CB_FINDSTRINGEXACT: case is ignored
    int ItemIndex() const;
    void SetItemIndex(int index);
    void SetDropDownCount(int count);
    HWND EditHandle() const;

    std::function<void()> OnDropDown;
    // Key is the character typed; set it to 0 to swallow it.
    std::function<void(wchar_t& key)> OnKeyPress;
    void KeyPress(wchar_t& key);

protected:
    void WndProc(TMessage& message) override;

private:
    std::unique_ptr<TComboEdit> edit_;
};

}  // namespace vcl
