/*
 * Records the requests that the tray code reports to its observer, reads icon colours back from
 * pixels and gives the tests one shared main form. A ShellLog installs the observer when made and
 * removes it when destroyed; in between, each request is flattened from its wide or ANSI record
 * into one Sent entry. SolidIcon and IconColour are counterparts: one paints a plain icon, the
 * other reads its top-left pixel, so a test can tell which icon was sent without comparing
 * handles.
 */
#include "TraySupport.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "vcl/Forms.h"
#include "util/Strings.h"

namespace vktest {

namespace {

// Wine's stand-alone tray waits two seconds for a window manager whenever its last icon goes; an
// icon of our own, added past the component, keeps it from emptying while the suite runs.
class TrayKeeper : public ::testing::Environment {
public:
    // Runs from RUN_ALL_TESTS and not during static initialisation, so vcl::Application is first
    // touched here and not while globals are still being built.
    void SetUp() override
    {
        // Never shown: the shell identifies an icon by window and id, so the icon only needs some
        // window to belong to.
        window_ = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        data_.cbSize = sizeof data_;
        data_.hWnd = window_;
        data_.uID = 1;
        data_.uFlags = NIF_ICON;
        data_.hIcon = vcl::Application->Icon();
        Shell_NotifyIconW(NIM_ADD, &data_);
    }
    void TearDown() override
    {
        // The delete request names the window, so it has to go out before the window is destroyed.
        Shell_NotifyIconW(NIM_DELETE, &data_);
        DestroyWindow(window_);
    }

private:
    HWND window_ = nullptr;
    NOTIFYICONDATAW data_{};
};

// Googletest takes ownership of the environment and deletes it itself; registration happens while
// globals are initialised, before any test runs.
[[maybe_unused]] ::testing::Environment* const keeper = ::testing::AddGlobalTestEnvironment(new TrayKeeper);

}  // namespace

// The observer holds this object's address, so the log must stay where it is until the destructor
// removes the observer.
ShellLog::ShellLog()
{
    tray::SetShellObserver([this](DWORD request, const NOTIFYICONDATAW* w, const NOTIFYICONDATAA* a) {
        Sent s{};
        s.request = request;
        s.wide = w != nullptr;
        // Without a wide record the other branch reads the ANSI one unchecked, so a caller has to
        // pass at least one of the two.
        if (w) {
            s.cbSize = w->cbSize;
            s.hwnd = w->hWnd;
            s.id = w->uID;
            s.flags = w->uFlags;
            s.callback = w->uCallbackMessage;
            s.icon = w->hIcon;
            s.tip = w->szTip;
            s.info = w->szInfo;
            s.infoTitle = w->szInfoTitle;
            s.timeout = w->uTimeout;
            s.infoFlags = w->dwInfoFlags;
        } else {
            s.cbSize = a->cbSize;
            s.hwnd = a->hWnd;
            s.id = a->uID;
            s.flags = a->uFlags;
            s.callback = a->uCallbackMessage;
            s.icon = a->hIcon;
            // The raw bytes are kept beside the decoded text, because decoding may hide exactly
            // where a multi-byte character was cut.
            s.tipBytes = a->szTip;
            s.infoTitleBytes = a->szInfoTitle;
            s.tip = util::FromUtf8(a->szTip);
            s.info = util::FromUtf8(a->szInfo);
            s.infoTitle = util::FromUtf8(a->szInfoTitle);
            s.timeout = a->uTimeout;
            s.infoFlags = a->dwInfoFlags;
        }
        // Read during the request: only the handle is stored, and its owner may destroy the icon
        // afterwards.
        s.colour = IconColour(s.icon);
        sent_.push_back(std::move(s));
    });
}

ShellLog::~ShellLog() { tray::SetShellObserver(nullptr); }

size_t ShellLog::Count(DWORD request) const
{
    size_t n = 0;
    for (const Sent& s : sent_)
        n += s.request == request;
    return n;
}

COLORREF IconColour(HICON icon)
{
    ICONINFO info{};
    // GetIconInfo hands out new copies of both bitmaps, which is why they are deleted below.
    if (!icon || !GetIconInfo(icon, &info))
        return CLR_INVALID;
    COLORREF colour = CLR_INVALID;
    // A monochrome icon has no colour bitmap and keeps CLR_INVALID.
    if (info.hbmColor) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        BITMAP bm{};
        GetObjectW(info.hbmColor, sizeof bm, &bm);
        bi.bmiHeader.biWidth = bm.bmWidth;
        bi.bmiHeader.biHeight = -bm.bmHeight;  // top-down: the first pixel is the top-left one
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        std::vector<DWORD> pixels(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
        HDC dc = GetDC(nullptr);
        if (GetDIBits(dc, info.hbmColor, 0, bm.bmHeight, pixels.data(), &bi, DIB_RGB_COLORS) > 0) {
            // A 32-bit DIB pixel has red in the high byte, a COLORREF has it in the low one:
            // 0x00FF8000 gives red FF, green 80, blue 00, hence 0x000080FF.
            DWORD p = pixels[0];
            colour = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
        ReleaseDC(nullptr, dc);
        DeleteObject(info.hbmColor);
    }
    DeleteObject(info.hbmMask);
    return colour;
}

// The caller owns the icon returned.
HICON SolidIcon(COLORREF colour)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC, since a new memory DC holds a monochrome bitmap and would yield a
    // monochrome image.
    HBITMAP image = CreateCompatibleBitmap(screen, 16, 16);
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(dc, image);
    RECT all{0, 0, 16, 16};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SelectObject(dc, mask);
    PatBlt(dc, 0, 0, 16, 16, BLACKNESS);  // opaque everywhere
    // Puts the DC's first bitmap back, so that neither of ours is still selected when the icon is
    // built and they are deleted.
    SelectObject(dc, old);
    ICONINFO info{TRUE, 0, 0, mask, image};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so ours can go.
    DeleteObject(image);
    DeleteObject(mask);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return icon;
}

vcl::TForm& MainForm()
{
    static vcl::TForm* form = [] {
        vcl::TForm* f = vcl::Application->CreateForm<vcl::TForm>(L"Tray test", 100, 100, 300, 200);
        f->Show();
        return f;
    }();
    return *form;
}

void ResetWindows()
{
    vcl::TForm& form = MainForm();
    // The application's minimised state and the form's own are undone separately.
    vcl::Application->Restore();
    if (form.WindowState() == vcl::TWindowState::wsMinimized)
        form.SetWindowState(vcl::TWindowState::wsNormal);
    form.SetVisible(true);
    vktest::WaitFor([&] { return IsWindowVisible(form.Handle()) && IsWindowVisible(vcl::Application->Handle()); });
}

}  // namespace vktest
