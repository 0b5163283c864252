// The language the program speaks: chosen at start from the list file's Language setting and the
// user's UI language, and then every caption, menu item, message and tip in it. The suite runs
// once where the user's language is English (en_US) and once where it is Chinese (zh_CN).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <regex>
#include <string>
#include <vector>

#include "app/Alert.h"
#include "app/ContextMenus.h"
#include "app/Settings.h"
#include "tests/app/ops/OpsSupport.h"
#include "tests/support/Process.h"
#include "util/Handle.h"
#include "util/UiText.h"

namespace {

using namespace vktest;
using util::UiLanguage;

constexpr LANGID kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr LANGID kChinesePrc = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
constexpr LANGID kChineseTaiwan = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL);
constexpr LANGID kChineseHongKong = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_HONGKONG);
constexpr LANGID kGerman = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);

// The language this suite's locale gives the user (zh_CN: code page 936).
UiLanguage SystemLanguage() { return GetACP() == 936 ? UiLanguage::Chinese : UiLanguage::English; }

const char* NameOf(UiLanguage language) { return language == UiLanguage::English ? "English" : "Chinese"; }

TEST(Language, TheSettingWinsOtherwiseTheUsersUiLanguage)
{
    const struct {
        const wchar_t* setting;
        LANGID user;
        UiLanguage expected;
    } cases[] = {
        {L"", kEnglishUs, UiLanguage::English},
        {L"", kGerman, UiLanguage::English},
        {L"", kChinesePrc, UiLanguage::Chinese},
        {L"", kChineseTaiwan, UiLanguage::Chinese},
        {L"", kChineseHongKong, UiLanguage::Chinese},
        {L"zh-CN", kEnglishUs, UiLanguage::Chinese},
        {L"ZH-cn", kGerman, UiLanguage::Chinese},
        {L"en", kChinesePrc, UiLanguage::English},
        {L"EN", kChineseTaiwan, UiLanguage::English},
        // Neither word: the user's language.
        {L"de", kChinesePrc, UiLanguage::Chinese},
        {L"zh", kEnglishUs, UiLanguage::English},
        {L"zh_CN", kEnglishUs, UiLanguage::English},
        {L"english", kChinesePrc, UiLanguage::Chinese},
        {L"en-US", kChinesePrc, UiLanguage::Chinese},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::ChooseUiLanguage(c.setting, c.user), c.expected)
            << L"\"" << c.setting << L"\" for " << std::hex << c.user;
    }
}

TEST(Language, ASettingThatIsNeitherWordIsIgnoredAndNamed)
{
    const struct {
        const wchar_t* value;
        const wchar_t* language;
        std::vector<std::wstring> ignored;
    } cases[] = {
        {L"", L"", {}},
        {L"en", L"en", {}},
        {L" zh-CN\t", L"zh-CN", {}},
        {L"Zh-Cn", L"Zh-Cn", {}},
        {L"de", L"", {L"Language=de"}},
        {L"Chinese", L"", {L"Language=Chinese"}},
        {L"en;zh-CN", L"", {L"Language=en;zh-CN"}},
    };
    for (const auto& c : cases) {
        const app::Settings s = app::ParseSettings(
            [&](std::wstring_view key) { return key == L"Language" ? std::wstring(c.value) : std::wstring(); });
        EXPECT_EQ(s.Language, c.language) << c.value;
        EXPECT_EQ(s.Ignored, c.ignored) << c.value;
    }
}

TEST(Language, TheUsersUiLanguageIsTheLocales)
{
    // Without this the window cases below could pass in one language whatever the locale said.
    EXPECT_EQ(app::ChooseUiLanguage({}, GetUserDefaultUILanguage()), SystemLanguage());
}

// What the window shows in each language, as text.
struct Captions {
    std::vector<std::wstring> labels;   // program, parameters, class, signature
    std::vector<std::wstring> buttons;  // add, modify, delete, detect
    std::vector<std::wstring> columns;
    std::vector<std::wstring> hints;  // on top, run minimized
    std::wstring title;               // at 12:00:00
    std::vector<std::wstring> rowMenu;
    std::vector<std::wstring> trayMenu;
    std::wstring resume;
    std::wstring pausedTip;
    std::wstring notFound;  // the check on demand's answer, as far as the text read
};

const Captions kChinese{
    {L"被监控程序", L"运行参数", L"控件名称", L"特征码"},
    {L"增加[&A]", L"修改[&M]", L"删除[&D]", L"自动侦测"},
    {L"重启次数", L"控件名称", L"特征码", L"被监控程序", L"运行参数"},
    {L"置顶显示", L"最小化运行"},
    L"12:00:00 监控状态",
    {L"立即检查", L"立即重启", L"无响应时重启", L"内存超过 1024 MiB 时重启", L"每天 04:00 定时重启",
     L"停止后重启（10 秒）"},
    {L"显示主窗口", L"暂停监控 15 分钟", L"重启记录", L"开机自动运行", L"退出"},
    L"恢复监控",
    L"\n暂停监控至 12:15:00",
    L"未找到特征码。\n\n读到的文字：\n",
};

const Captions kEnglish{
    {L"Program", L"Params", L"Class", L"Signature"},
    {L"&Add", L"&Modify", L"&Delete", L"Detect"},
    {L"Hits", L"Class", L"Signature", L"Program", L"Parameters"},
    {L"Always on top", L"Run minimized"},
    L"12:00:00 Watching",
    {L"Check now", L"Restart now", L"Restart when not responding", L"Restart above 1024 MiB of memory",
     L"Restart every day at 04:00", L"Restart when gone (10 s)"},
    {L"Show main window", L"Pause watching for 15 minutes", L"Restart history", L"Start at logon", L"Exit"},
    L"Resume watching",
    L"\nPaused until 12:15:00",
    L"Signature not found.\n\nText read:\n",
};

std::vector<std::wstring> ColumnsOf(const vcl::TReportView& list)
{
    std::vector<std::wstring> columns;
    for (int i = 0; i < 5; ++i) {
        wchar_t text[64] = {};
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT;
        col.pszText = text;
        col.cchTextMax = 64;
        SendMessageW(list.Handle(), LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&col));
        columns.push_back(text);
    }
    return columns;
}

std::vector<std::wstring> ItemsOf(const vcl::TPopupMenu& menu)
{
    std::vector<std::wstring> items;
    for (int i = 0; i < menu.Count(); ++i)
        items.push_back(menu.Caption(i));
    return items;
}

// The window as the program makes it after choosing its language: the list file's setting, else
// the user's. The journal, the list file and the alert's words stay the same in either.
TEST(Language, TheWindowMenusAndMessagesSpeakTheChosenLanguage)
{
    WatchedProgram program;
    program.Start("All quiet");
    const struct {
        const char* settings;
        UiLanguage expected;
        std::string startedDetail;
    } cases[] = {
        {"", SystemLanguage(), ""},
        {"[Settings]\r\nLanguage=en\r\n", UiLanguage::English, ""},
        {"[Settings]\r\nLanguage=zh-CN\r\n", UiLanguage::Chinese, ""},
        {"[Settings]\r\nlanguage = ZH-cn\r\n", UiLanguage::Chinese, ""},
        {"[Settings]\r\nLanguage=de\r\n", SystemLanguage(), "ignored setting Language=de"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " -> " + NameOf(c.expected));
        const Captions& want = c.expected == UiLanguage::English ? kEnglish : kChinese;
        MainWindowFixture::Start start;
        start.listFile = "[Item]\r\n" + std::string(c.settings);
        start.language.reset();
        MainWindowFixture dog(start);
        app::MainWindow& form = *dog.form;
        const int row = dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("calm"));

        EXPECT_EQ((std::vector<std::wstring>{form.ProgramLabel->Caption(), form.ParamsLabel->Caption(),
                                             form.ClassLabel->Caption(), form.SignatureLabel->Caption()}),
                  want.labels);
        EXPECT_EQ((std::vector<std::wstring>{form.AddButton->Caption(), form.ModifyButton->Caption(),
                                             form.DeleteButton->Caption(), form.DetectBox->Caption()}),
                  want.buttons);
        EXPECT_EQ(ColumnsOf(*form.RowList), want.columns);
        EXPECT_EQ((std::vector<std::wstring>{form.OnTopBox->Hint(), form.MinimizeToTrayBox->Hint()}), want.hints);
        dog.TickAt(At(12, 0, 0));
        EXPECT_EQ(form.Caption(), want.title);
        EXPECT_EQ(ItemsOf(*form.Menus->RowMenu), want.rowMenu);
        EXPECT_EQ(ItemsOf(*form.Menus->TrayMenu), want.trayMenu);

        // The pause: the tray menu's item and the tip's line, and the title's word.
        form.Menus->TrayMenu->Click(app::kTrayPause);
        std::wstring resume;
        MenuPeek peek([&] { resume = form.Menus->TrayMenu->Caption(app::kTrayPause); });
        SendMessageW(form.Tray->MessageWindow(), tray::kTrayCallbackMessage, 0, WM_RBUTTONUP);
        EXPECT_TRUE(peek.seen);
        EXPECT_EQ(resume, want.resume);
        EXPECT_NE(form.Tray->Hint().find(want.pausedTip), std::wstring::npos) << util::Utf8(form.Tray->Hint());
        form.Menus->TrayMenu->Click(app::kTrayPause);

        // A check on demand answers in a message box.
        MessageBoxCounter box;
        form.Menus->CheckNowClick(row);
        dog.Settle();
        EXPECT_EQ(box.shown, 1);
        EXPECT_EQ(box.text, want.notFound + L"All quiet");

        // The journal's words and details are the same in either language.
        const std::vector<JournalEntry> journal = dog.Journal();
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal[0].event, "started");
        EXPECT_EQ(journal[0].detail, c.startedDetail);
        EXPECT_EQ(dog.Events(), (std::vector<std::string>{"paused", "resumed"}));
    }
}

// The message that refuses a change when the list could not be read names the file and the reason
// in the place the language puts them.
TEST(Language, TheRefusalNamesTheListAndTheReasonInEitherLanguage)
{
    for (const UiLanguage language : {UiLanguage::Chinese, UiLanguage::English}) {
        SCOPED_TRACE(NameOf(language));
        WriteFileBytes(SuiteListFile(), "[Item]\r\n");
        // Held without sharing: the start reads nothing, after its patience.
        util::FileHandle held(CreateFileA(SuiteListFile().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        MainWindowFixture::Start start;
        start.filesAsTheTestLeftThem = true;
        start.language = language;
        MainWindowFixture dog(start);
        held.reset();
        MessageBoxCounter box;
        EXPECT_FALSE(dog.form->ListWritable());
        EXPECT_EQ(box.shown, 1);
        const std::wstring file = util::FromUtf8(SuiteListFile());
        const std::wstring reason = app::SystemErrorText(ERROR_SHARING_VIOLATION);
        const std::wstring expected =
            language == UiLanguage::English
                ? L"The watch list " + file + L" could not be read at start: " + reason +
                      L"\n\nSo that its entries are not overwritten, this run does not change the watch list."
                : L"监控列表 " + file + L" 在启动时无法读取：" + reason + L"\n\n为免覆盖其中的条目，本次运行不修改监控列表。";
        EXPECT_EQ(box.text, expected);
        // Said in the title from the moment the window shows, before the first tick.
        const std::wstring unreadable = language == UiLanguage::English ? L" List unreadable" : L" 监控列表无法读取";
        const std::wstring first = dog.form->Caption();
        EXPECT_TRUE(first.size() == 8 + unreadable.size() && first.ends_with(unreadable)) << util::Utf8(first);
        dog.TickAt(At(12, 0, 0));
        EXPECT_EQ(dog.form->Caption(), language == UiLanguage::English ? L"12:00:00 List unreadable" : L"12:00:00 监控列表无法读取");
        DeleteFileA(SuiteListFile().c_str());
        DeleteFileA(MainWindowFixture::JournalFile().c_str());
    }
}

std::wstring TitleOf(HWND window)
{
    wchar_t title[128] = {};
    GetWindowTextW(window, title, 128);
    return title;
}

HWND ShownMainWindowOf(const ChildProcess& program)
{
    const std::vector<HWND> windows = TopLevelWindowsOf(program.Id(), "VoktaForm");
    return !windows.empty() && IsWindowVisible(windows.front()) ? windows.front() : nullptr;
}

// The real program chooses before its first window: its title and its buttons.
TEST(Language, TheProgramChoosesAtStart)
{
    const struct {
        const char* settings;
        UiLanguage expected;
    } cases[] = {
        {"", SystemLanguage()},
        {"[Settings]\r\nLanguage=en\r\n", UiLanguage::English},
        {"[Settings]\r\nLanguage=zh-CN\r\n", UiLanguage::Chinese},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " -> " + NameOf(c.expected));
        const CopiedProgram copy("VoktaCheck.exe", ProgramPath());
        WriteFileBytes(vktest::ListFileOf(copy.Path()), "[Item]\r\n" + std::string(c.settings));
        ChildProcess program;
        ASSERT_TRUE(program.Start(copy.Path(), {}));
        HWND main = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (main = ShownMainWindowOf(program)) != nullptr; }, 20s));
        const std::wregex title(c.expected == UiLanguage::English ? LR"(\d\d:\d\d:\d\d Watching)"
                                                                  : LR"(\d\d:\d\d:\d\d 监控状态)");
        EXPECT_TRUE(WaitFor([&] { return std::regex_match(TitleOf(main), title); }, 5s)) << util::Utf8(TitleOf(main));
        // The add button, in the bottom panel.
        HWND add = nullptr;
        const wchar_t* addCaption = c.expected == UiLanguage::English ? L"&Add" : L"增加[&A]";
        for (HWND panel = FindWindowExW(main, nullptr, nullptr, nullptr); panel && !add;
             panel = FindWindowExW(main, panel, nullptr, nullptr))
            add = FindWindowExW(panel, nullptr, L"Button", addCaption);
        EXPECT_NE(add, nullptr);
        PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.WaitExit(10s));
    }
}

}  // namespace
