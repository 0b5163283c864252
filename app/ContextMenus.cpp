#include "app/ContextMenus.h"

#include "app/Alert.h"
#include "app/StartAtLogon.h"
#include "res/TextIds.h"
#include "util/UiText.h"

namespace app {

namespace {

// The options' items say the value they set: the row's own when it has one.
std::wstring OptionCaption(unsigned id, const RowOption& option, std::optional<int> value, int menuValue)
{
    return util::UiTextWith(id, {OptionText(option, value.value_or(menuValue))});
}

}  // namespace

MainMenus::MainMenus(Watchdog& dog, MenuHost host) : dog_(dog), host_(std::move(host))
{
    RowMenu = std::make_unique<vcl::TPopupMenu>();
    RowMenu->Add(util::UiText(IDS_MENU_CHECK_NOW), [this] { CheckNowClick(menuRow_); });
    RowMenu->Add(util::UiText(IDS_MENU_RESTART_NOW), [this] { RestartNowClick(menuRow_); });
    RowMenu->Add(util::UiText(IDS_MENU_RESTART_WHEN_HUNG), [this] { HungOptionClick(menuRow_); });
    RowMenu->Add(OptionCaption(IDS_MENU_RESTART_ABOVE_MEMORY, kMemoryOption, std::nullopt, kMenuMemoryMiB),
                  [this] { MemoryOptionClick(menuRow_); });
    RowMenu->Add(OptionCaption(IDS_MENU_RESTART_DAILY, kDailyOption, std::nullopt, kMenuDailyMinute),
                  [this] { DailyOptionClick(menuRow_); });
    RowMenu->Add(OptionCaption(IDS_MENU_RESTART_WHEN_GONE, kGoneOption, std::nullopt, kMenuGoneSeconds),
                  [this] { GoneOptionClick(menuRow_); });
    RowMenu->OnPopup = [this] {
        const WatchRows& rows = dog_.Rows();
        const bool there = menuRow_ >= 0 && static_cast<std::size_t>(menuRow_) < rows.Count();
        const std::wstring tail = there ? rows[static_cast<std::size_t>(menuRow_)].Entry.Tail : std::wstring();
        const std::optional<int> memory = OptionValue(tail, kMemoryOption), daily = OptionValue(tail, kDailyOption),
                                 gone = OptionValue(tail, kGoneOption);
        RowMenu->SetChecked(kRowHungOption, HungScans(tail) > 0);
        RowMenu->SetChecked(kRowMemoryOption, memory.has_value());
        RowMenu->SetCaption(kRowMemoryOption, OptionCaption(IDS_MENU_RESTART_ABOVE_MEMORY, kMemoryOption, memory, kMenuMemoryMiB));
        RowMenu->SetChecked(kRowDailyOption, daily.has_value());
        RowMenu->SetCaption(kRowDailyOption, OptionCaption(IDS_MENU_RESTART_DAILY, kDailyOption, daily, kMenuDailyMinute));
        RowMenu->SetChecked(kRowGoneOption, gone.has_value());
        RowMenu->SetCaption(kRowGoneOption, OptionCaption(IDS_MENU_RESTART_WHEN_GONE, kGoneOption, gone, kMenuGoneSeconds));
        // A check or restart of its own would have to wait for the scan's: they wait for its end.
        // The watchdog's own row is never checked or restarted, nor any row of a list others can write.
        const bool actions = there && !rows[static_cast<std::size_t>(menuRow_)].NamesWatchdog &&
                             !dog_.Supervision().Busy() && !dog_.Supervision().Halted();
        RowMenu->SetEnabled(kRowCheckNow, actions);
        RowMenu->SetEnabled(kRowRestartNow, actions);
    };

    TrayMenu = std::make_unique<vcl::TPopupMenu>();
    TrayMenu->Add(util::UiText(IDS_MENU_SHOW_WINDOW), [this] { ShowMainClick(); });
    TrayMenu->Add(util::UiText(IDS_MENU_PAUSE), [this] { PauseClick(); });
    TrayMenu->Add(util::UiText(IDS_MENU_JOURNAL), [this] { JournalClick(); });
    TrayMenu->Add(util::UiText(IDS_MENU_START_AT_LOGON), [this] { StartAtLogonClick(); });
    TrayMenu->Add(util::UiText(IDS_MENU_EXIT), [this] { ExitClick(); });
    TrayMenu->OnPopup = [this] {
        TrayMenu->SetCaption(kTrayPause, dog_.Supervision().Paused() ? util::UiText(IDS_MENU_RESUME) : util::UiText(IDS_MENU_PAUSE));
        TrayMenu->SetChecked(kTrayStartAtLogon, StartsAtLogon(OwnExePath()));
    };
}

void MainMenus::ShowRowMenu(int row, POINT at)
{
    if (row < 0 || static_cast<std::size_t>(row) >= dog_.Rows().Count())
        return;
    menuRow_ = row;
    RowMenu->Popup(at.x, at.y);
}

void MainMenus::CheckNowClick(int row)
{
    if (row >= 0 && static_cast<std::size_t>(row) < dog_.Rows().Count())
        dog_.Supervision().CheckNow(dog_.Rows()[static_cast<std::size_t>(row)].Id);
}

void MainMenus::RestartNowClick(int row)
{
    if (row >= 0 && static_cast<std::size_t>(row) < dog_.Rows().Count())
        dog_.Supervision().RestartNow(dog_.Rows()[static_cast<std::size_t>(row)].Id);
}

void MainMenus::HungOptionClick(int row) { SwitchOption(row, kHungOption, kMenuHungScans); }
void MainMenus::MemoryOptionClick(int row) { SwitchOption(row, kMemoryOption, kMenuMemoryMiB); }
void MainMenus::DailyOptionClick(int row) { SwitchOption(row, kDailyOption, kMenuDailyMinute); }
void MainMenus::GoneOptionClick(int row) { SwitchOption(row, kGoneOption, kMenuGoneSeconds); }

void MainMenus::SwitchOption(int row, const RowOption& option, int menuValue)
{
    if (row < 0 || static_cast<std::size_t>(row) >= dog_.Rows().Count() || !host_.ListWritable())
        return;
    const WatchRow& r = dog_.Rows()[static_cast<std::size_t>(row)];
    const bool on = OptionValue(r.Entry.Tail, option).has_value();
    dog_.Rows().SetTail(r.Id, WithOption(r.Entry.Tail, option, on ? std::nullopt : std::optional<int>(menuValue)));
    // A change of the row like any other: on disk at once.
    dog_.Save();
}

void MainMenus::ShowMainClick() { host_.ShowWindow(); }

void MainMenus::PauseClick() { dog_.Supervision().TogglePause(); }

void MainMenus::JournalClick() { host_.OpenJournal(); }

void MainMenus::StartAtLogonClick()
{
    const std::wstring exe = OwnExePath();
    SetStartAtLogon(exe, !StartsAtLogon(exe));
}

void MainMenus::ExitClick() { host_.Exit(); }

}  // namespace app
