// The main window's own icon: there once the window has shown, hiding the window with the
// run-minimized box, gone at close. The window is this suite's main form, as it is the program's.
#include <gtest/gtest.h>

#include <memory>

#include "TraySupport.h"
#include "app/MainWindow.h"
#include "util/Strings.h"
#include "tests/support/TestSupport.h"
#include "vcl/Forms.h"

using vktest::ShellLog;

namespace {

class MainWindowTray : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        log = new ShellLog;
        DeleteFileA(vktest::JournalFileOf(vktest::SuiteListFile()).c_str());
        // The application destroys its forms when the suite's program ends: the watchdog the
        // window shows must outlive it, so it is never freed.
        form = vcl::Application->CreateForm<app::MainWindow>(*new app::Watchdog(util::FromUtf8(vktest::SuiteListFile())));
        form->Show();
        // As the program's message loop would find it once the window has shown.
        shownFirst = Shown() && log->Count(NIM_ADD) == 0 && !form->Tray &&
                     GetFileAttributesA(vktest::JournalFileOf(vktest::SuiteListFile()).c_str()) == INVALID_FILE_ATTRIBUTES;
        vktest::WaitFor([] { return form->Tray && log->Count(NIM_ADD) > 0; });
    }
    static void TearDownTestSuite()
    {
        delete log;
        log = nullptr;
        DeleteFileA(vktest::SuiteListFile().c_str());
        DeleteFileA(vktest::JournalFileOf(vktest::SuiteListFile()).c_str());
    }

    static bool Shown() { return IsWindowVisible(form->Handle()) && !IsIconic(form->Handle()); }
    static void Minimize() { SendMessageW(form->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0); }
    static void Restore()
    {
        vcl::Application->Restore();
        form->SetVisible(true);
        vktest::WaitFor([] { return Shown() && IsWindowVisible(vcl::Application->Handle()); });
    }

    static inline ShellLog* log = nullptr;
    // The window showed before the icon was made and before the journal's started line.
    static inline bool shownFirst = false;
    static inline app::MainWindow* form = nullptr;
};

}  // namespace

TEST_F(MainWindowTray, TheIconShowsOnceTheWindowHasShownWithTheApplicationsIconAndTitle)
{
    EXPECT_TRUE(shownFirst) << "the icon and the journal wait until the window has shown";
    const std::vector<vktest::JournalEntry> journal =
        vktest::ParseJournal(vktest::ReadFileBytes(vktest::JournalFileOf(vktest::SuiteListFile())));
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front().event, "started");
    ASSERT_NE(form->Tray, nullptr);
    EXPECT_TRUE(form->Tray->Visible());
    ASSERT_EQ(log->Count(NIM_ADD), 1u);
    const vktest::Sent* add = nullptr;
    for (const vktest::Sent& s : log->All()) {
        if (s.request == NIM_ADD)
            add = &s;
    }
    EXPECT_EQ(add->tip, vcl::Application->Title());
    EXPECT_NE(add->flags & NIF_TIP, 0u);
    EXPECT_EQ(add->colour, vktest::IconColour(vcl::Application->Icon()));
    EXPECT_EQ(log->Count(NIM_DELETE), 0u);
    EXPECT_FALSE(form->Tray->MinimizeToTray) << "the run-minimized box is clear at start";
}

TEST_F(MainWindowTray, TheRunMinimizedBoxDecidesWhetherMinimisingHidesToTheIcon)
{
    HWND app = vcl::Application->Handle();
    form->MinimizeToTrayBox->SetChecked(true);
    EXPECT_TRUE(form->Tray->MinimizeToTray);
    Minimize();
    EXPECT_TRUE(vktest::WaitFor([&] { return !IsWindowVisible(form->Handle()) && !IsWindowVisible(app); }))
        << "window and taskbar button are gone";
    EXPECT_TRUE(form->Tray->Visible());

    SendMessageW(form->Tray->MessageWindow(), tray::kTrayCallbackMessage, 0, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(vktest::WaitFor([&] { return Shown() && IsWindowVisible(app); }));

    form->MinimizeToTrayBox->SetChecked(false);
    EXPECT_FALSE(form->Tray->MinimizeToTray);
    Minimize();
    EXPECT_TRUE(vktest::WaitFor([&] { return IsIconic(app); }));
    EXPECT_TRUE(IsWindowVisible(app)) << "an ordinary minimise keeps the taskbar button";
    Restore();
}

TEST_F(MainWindowTray, ClosingTheWindowRemovesTheIconAndFreesTheComponent)
{
    log->Clear();
    form->Close();
    EXPECT_EQ(form->Tray, nullptr);
    // Hiding deletes the icon, and the component deletes it once more as it goes.
    EXPECT_EQ(log->Count(NIM_DELETE), 2u);
    EXPECT_EQ(log->Count(NIM_ADD), 0u);
    EXPECT_TRUE(IsWindow(form->Handle())) << "the component went while the window still existed";
}
