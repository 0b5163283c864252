#include "app/EventLog.h"

#include "app/Alert.h"
#include "app/StartAtLogon.h"
#include "res/TextIds.h"
#include "util/Handle.h"
#include "util/UiText.h"

namespace app {

namespace {

class SystemLog {
public:
    SystemLog() = default;
    // A copy opens a source of its own with its first event.
    SystemLog(const SystemLog&) noexcept {}
    SystemLog& operator=(const SystemLog&) = delete;

    void operator()(const EventRecord& record)
    {
        if (!opened_) {
            opened_ = true;
            source_.reset(RegisterEventSourceW(nullptr, kEventSource));
        }
        if (!source_)
            return;
        const wchar_t* strings[std::tuple_size_v<JournalColumns>];
        for (std::size_t i = 0; i < record.Strings.size(); ++i)
            strings[i] = record.Strings[i].c_str();
        ReportEventW(source_.get(), static_cast<WORD>(record.Level), 0, record.Id, nullptr,
                     static_cast<WORD>(record.Strings.size()), 0, strings, nullptr);
    }

private:
    util::EventSource source_;
    bool opened_ = false;
};

}  // namespace

EventWriter SystemEventLog() { return SystemLog(); }

EventSourceSwitch EventSourceSwitchOf(const wchar_t* commandLine)
{
    if (HasSwitch(commandLine, kRegisterSwitch))
        return EventSourceSwitch::Register;
    return HasSwitch(commandLine, kUnregisterSwitch) ? EventSourceSwitch::Unregister : EventSourceSwitch::None;
}

LSTATUS AddEventSource(std::wstring_view exePath)
{
    HKEY opened = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kEventSourceKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                     &opened, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    const util::RegKey key(opened);
    const std::wstring file(exePath);
    status = RegSetValueExW(key.get(), L"EventMessageFile", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                            static_cast<DWORD>((file.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS)
        return status;
    const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
    return RegSetValueExW(key.get(), L"TypesSupported", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&types),
                          sizeof types);
}

LSTATUS RemoveEventSource()
{
    const LSTATUS status = RegDeleteKeyW(HKEY_LOCAL_MACHINE, kEventSourceKey);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

std::wstring EventSourceAnswer(EventSourceSwitch which, LSTATUS status)
{
    const bool add = which == EventSourceSwitch::Register;
    if (status == ERROR_SUCCESS)
        return util::UiText(add ? IDS_EVENT_SOURCE_ADDED : IDS_EVENT_SOURCE_REMOVED);
    std::wstring text = util::UiTextWith(add ? IDS_EVENT_SOURCE_NOT_ADDED : IDS_EVENT_SOURCE_NOT_REMOVED,
                                         {SystemErrorText(static_cast<DWORD>(status))});
    if (status == ERROR_ACCESS_DENIED)
        text += L"\n" + util::UiText(IDS_EVENT_SOURCE_NEEDS_ADMIN);
    return text;
}

}  // namespace app
