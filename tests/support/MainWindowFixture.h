// The main window as every window suite makes it: its list file (named after the suite) holds
// what the test gives before the window is made, the list file and the journal are removed before
// and after, the timer is stopped, and the clock says the time the test sets. It speaks Chinese
// unless the test asks for another language or for the one the program would choose.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Budget.h"
#include "app/EventLog.h"
#include "app/Evidence.h"
#include "app/Settings.h"
#include "app/MainWindow.h"
#include "app/Watchdog.h"
#include "tests/support/RefusingPrograms.h"
#include "tests/support/TestSupport.h"
#include "util/Strings.h"
#include "util/UiText.h"

namespace vktest {

class MainWindowFixture {
public:
    struct Start {
        std::string listFile;       // the list file's bytes, written before the window is made
        bool startInTray = false;   // the /tray switch
        bool blockJournal = false;  // a folder stands where the journal should be, so it cannot be written
        // The list file and the journal are the test's own: written before and read after, by the
        // test alone; the window does not touch them before or after.
        bool filesAsTheTestLeftThem = false;
        bool timerRuns = false;  // the window's own second timer keeps ticking
        // The language the window speaks; none: chosen as the program chooses at start, from the
        // list file's setting and the user's UI language.
        std::optional<util::UiLanguage> language = util::UiLanguage::Chinese;
        // Gets every event the window writes to the Windows event log, from its start on, in
        // place of the log (whose writes Wine only traces).
        app::EventWriter eventLog{};
        // No process of a watched program can be opened to be waited on, from the start on.
        bool waitRefused = false;
    };

    explicit MainWindowFixture(Start start) : start_(std::move(start))
    {
        if (!start_.filesAsTheTestLeftThem) {
            RemoveFiles();
            if (start_.blockJournal)
                CreateDirectoryA(JournalFile().c_str(), nullptr);
            if (!start_.listFile.empty())
                WriteFileBytes(SuiteListFile(), start_.listFile);
        }
        util::UseUiLanguage(start_.language ? *start_.language : app::UiLanguageOfList(util::FromUtf8(SuiteListFile())));
        watchdog = std::make_unique<app::Watchdog>(util::FromUtf8(SuiteListFile()), [this](app::ProgramQueries& system) {
            auto refusing = std::make_unique<RefusingPrograms>(system);
            refusing->refuseWait = start_.waitRefused;
            system_ = refusing.get();
            return refusing;
        });
        if (start_.eventLog)
            watchdog->Reports().EventLog = start_.eventLog;
        form = std::make_unique<app::MainWindow>(*watchdog, start_.startInTray);
        form->Ticker->SetEnabled(start_.timerRuns);
        // What the window does once it has shown (the journal's started line, the tray icon) is done
        // before the test goes on; a window that never gets there fails the test at its first look.
        WaitFor([this] { return form->Tray != nullptr; });
        watchdog->Clock = [this] {
            ++clockReads;
            if (onClock)
                onClock();
            return now;
        };
        // The forward clock runs as the system's does, and moves as far as the test moves now (a
        // test that sets now earlier chooses where its own time line starts).
        const std::int64_t madeAt = app::TicksOf(now);
        watchdog->WaitClock = [this, madeAt] {
            return GetTickCount64() + static_cast<std::uint64_t>((app::TicksOf(now) - madeAt) / 10000);
        };
    }
    explicit MainWindowFixture(const std::string& listFile = {}, bool startInTray = false, bool blockJournal = false)
        : MainWindowFixture(Start{listFile, startInTray, blockJournal})
    {
    }
    ~MainWindowFixture()
    {
        form.reset();
        watchdog.reset();
        if (!start_.filesAsTheTestLeftThem)
            RemoveFiles();
        util::UseUiLanguage(util::UiLanguage::Chinese);
    }
    MainWindowFixture(const MainWindowFixture&) = delete;
    MainWindowFixture& operator=(const MainWindowFixture&) = delete;

    app::MainWindow* operator->() const noexcept { return form.get(); }
    app::MainWindow& operator*() const noexcept { return *form; }
    app::Watchdog& Dog() const noexcept { return *watchdog; }
    // What the watchdog asks of the system, with the refusals the test switches on.
    RefusingPrograms& System() const noexcept { return *system_; }

    static std::string JournalFile() { return util::Utf8(app::JournalFileOf(util::FromUtf8(SuiteListFile()))); }
    // The folder of the pictures taken before restarts.
    static std::string EvidenceFolder() { return util::Utf8(app::EvidenceFolderOf(util::FromUtf8(SuiteListFile()))); }

    // A row as the list takes it; its place in the list (the last, or the one before when refused).
    int AddRow(const std::string& controlClass, const std::string& signature, const std::string& path,
               const std::string& params = {}, bool enabled = true)
    {
        watchdog->Rows().Add(util::FromUtf8(controlClass), util::FromUtf8(signature), util::FromUtf8(path),
                             util::FromUtf8(params), enabled);
        return form->RowList->RowCount() - 1;
    }
    // The same with the row's options: tail is what follows its fifth field ("\thung=2").
    int AddRowWithOptions(const std::string& controlClass, const std::string& signature, const std::string& path,
                          const std::string& params, const std::string& tail)
    {
        const int row = AddRow(controlClass, signature, path, params);
        watchdog->Rows().SetTail(watchdog->Rows()[static_cast<size_t>(row)].Id, util::FromUtf8(tail));
        return row;
    }
    // The restart counter as the list view shows it.
    std::string Count(int row) const { return vktest::ListViewText(form->RowList->Handle(), row, 0); }

    // One tick at the given time, as the timer would run it; returns when what the tick began (a
    // scan and its restarts) has ended.
    void TickAt(const SYSTEMTIME& time)
    {
        now = time;
        form->Tick();
        Settle();
    }
    // Lets the supervision finish what it began (a scan waiting in a restart, a check on demand)
    // and handles what it posted, its answer box included.
    bool Settle()
    {
        const bool settled = WaitFor([&] { return !watchdog->Supervision().Busy(); }, std::chrono::seconds(120));
        vcl::Application->ProcessMessages();
        return settled;
    }

    std::vector<JournalEntry> Journal() const { return ParseJournal(ReadFileBytes(JournalFile())); }
    // The event words after the start, in order.
    std::vector<std::string> Events() const
    {
        std::vector<std::string> words;
        for (const JournalEntry& e : Journal()) {
            if (e.event != "started")
                words.push_back(e.event);
        }
        return words;
    }
    // The last journal line of the event, or null.
    const JournalEntry* Last(const std::string& event) const
    {
        kept_ = Journal();
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
            if (it->event == event)
                return &*it;
        }
        return nullptr;
    }

    // The watchdog outlives its window, as in the program.
    std::unique_ptr<app::Watchdog> watchdog;
    std::unique_ptr<app::MainWindow> form;
    SYSTEMTIME now = At(12, 0, 0);
    int clockReads = 0;
    std::function<void()> onClock;

private:
    static void RemoveFiles()
    {
        DeleteFileA(SuiteListFile().c_str());
        DeleteFileA(JournalFile().c_str());
        DeleteFileA((JournalFile() + ".1").c_str());
        RemoveDirectoryA(JournalFile().c_str());
        // The pictures restarts took.
        const std::string pictures = EvidenceFolder();
        for (const std::string& name : FileNamesIn(pictures + "\\*"))
            DeleteFileA((pictures + "\\" + name).c_str());
        RemoveDirectoryA(pictures.c_str());
    }

    Start start_;
    RefusingPrograms* system_ = nullptr;  // the watchdog's
    mutable std::vector<JournalEntry> kept_;
};

}  // namespace vktest
