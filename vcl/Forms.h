// The application object and forms of our VCL stand-in.
#pragma once
#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Controls.h"

namespace vcl {

enum class TFormStyle { fsNormal, fsStayOnTop };
enum class TCloseAction { caNone, caHide, caFree };
enum class TWindowState { wsNormal, wsMinimized };

class TForm : public TWinControl {
public:
    // The place and size are designed at 96 DPI: the form scales them to the system's DPI and
    // keeps the window on its monitor's work area.
    TForm(std::wstring_view caption, int left, int top, int width, int height);
    ~TForm() override;

    // Lays the form and every control in it out for another DPI; the window keeps its top-left
    // corner and stays on its monitor.
    void ChangeScale(UINT dpi) override;

    TFormStyle FormStyle() const noexcept { return formStyle_; }
    void SetFormStyle(TFormStyle style);
    void SetMaxSize(int width, int height);  // designed at 96 DPI; 0: no limit
    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);
    void Show();
    void Hide();
    void SetVisible(bool value) override;
    // Asks OnClose; the main form's close ends the application.
    void Close();

    std::function<void(TCloseAction& action)> OnClose;

protected:
    void WndProc(TMessage& message) override;

private:
    // Scales the fonts and the controls, then gives the window the new rectangle.
    void Rescale(UINT dpi, const RECT& window);

    TFormStyle formStyle_ = TFormStyle::fsNormal;
    int maxWidth_ = 0, maxHeight_ = 0;
    HWND lastFocus_ = nullptr;
};

class TApplication : public TWinControl {
public:
    TApplication();
    ~TApplication() override;

    void Initialize();
    template <class T, class... Args>
    T* CreateForm(Args&&... args)
    {
        auto form = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = form.get();
        forms_.push_back(std::move(form));
        // As in the VCL, the main form is known only once its construction has finished.
        if (!mainForm_)
            mainForm_ = raw;
        return raw;
    }
    void Run();
    void ProcessMessages();
    void Terminate();
    bool Terminated() const noexcept { return terminated_; }
    void Minimize();
    void Restore();

    TForm* MainForm() const noexcept { return mainForm_; }
    bool ShowMainForm = true;
    const std::wstring& Title() const noexcept { return title_; }
    void SetTitle(std::wstring title);
    std::wstring ExeName() const;  // full path
    HICON Icon() const noexcept { return icon_; }

    COLORREF HintColor = RGB(255, 255, 225);
    int HintPause = 500, HintShortPause = 50, HintHidePause = 2500;
    void ApplyHintSettings();
    void UpdateHint(HWND control, const std::wstring& hint);

    // The standard error report; tests can take it over through OnException.
    void ShowException(const std::exception& e);
    std::function<void(const std::exception&)> OnException;

protected:
    void WndProc(TMessage& message) override;

private:
    bool ProcessMessage(MSG& msg);
    void MakeHintWindow();

    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    std::wstring title_;
    HICON icon_ = nullptr;
    util::WindowHandle hintWindow_;
};

extern TApplication* Application;

// Routes an exception that escaped a handler to the application's error report.
void HandleException(const std::exception& e);

}  // namespace vcl
