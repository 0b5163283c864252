#include "app/EventLog.h"

#include <shellapi.h>

#include "app/Alert.h"
#include "util/Handle.h"

namespace app {

namespace {

class SystemLog {
public:
    void Write(const EventRecord& record)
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

EventWriter SystemEventLog()
{
    auto log = std::make_shared<SystemLog>();
    return [log](const EventRecord& record) { log->Write(record); };
}

EventSourceSwitch EventSourceSwitchOf(const wchar_t* commandLine)
{
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(commandLine, &count);
    if (!args)
        return EventSourceSwitch::None;
    EventSourceSwitch found = EventSourceSwitch::None;
    for (int i = 1; i < count && found == EventSourceSwitch::None; ++i) {
        if (CompareStringOrdinal(args[i], -1, kRegisterSwitch, -1, TRUE) == CSTR_EQUAL)
            found = EventSourceSwitch::Register;
        else if (CompareStringOrdinal(args[i], -1, kUnregisterSwitch, -1, TRUE) == CSTR_EQUAL)
            found = EventSourceSwitch::Unregister;
    }
    LocalFree(args);
    return found;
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
        return add ? L"VoktaCheck is registered as a source of the Windows event log (Application)."
                   : L"VoktaCheck is no longer registered as a source of the Windows event log.";
    std::wstring text = add ? L"VoktaCheck could not register itself as a source of the Windows event log: "
                            : L"VoktaCheck could not unregister itself as a source of the Windows event log: ";
    text += SystemErrorText(static_cast<DWORD>(status));
    if (status == ERROR_ACCESS_DENIED)
        text += L" This needs administrator rights: run it again from an elevated command prompt.";
    return text;
}

}  // namespace app
