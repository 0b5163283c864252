// The Windows event log: the exe's own message table gives every journal event a sentence in both
// languages with its strings; the window hands each event to the log with its id, level and the
// journal's columns; /register-eventlog and /unregister-eventlog write and remove the source's key.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/Alert.h"
#include "app/EventLog.h"
#include "app/Journal.h"
#include "app/StartAtLogon.h"
#include "tests/app/ops/OpsSupport.h"

namespace {

using namespace vktest;

// The strings every event is formatted with, one per journal column; each is told apart in the text.
const wchar_t* const kStrings[] = {L"2026-12-15 12:00:00", L"restart-word", L"C:\\Server\\server.exe",
                                   L"Runtime Error 217", L"4242", L"2026-12-15_12-00-00_server_restart.png"};

// Which columns (1-based, as %1 to %6) the sentence of each event must show.
struct MessageCase {
    const char* word;
    std::vector<int> columns;
};
// The order here is free, since the test finds a case by its word. An empty column list, as for
// resumed, still leaves the checks on language and unfilled insertions.
const MessageCase kMessageCases[] = {
    {"started", {3, 4}},       {"exited", {3}},          {"error", {3, 4}},        {"restart", {3, 4, 6}},
    {"not-responding", {3, 4, 6}}, {"crashed", {3, 4, 6}}, {"memory", {3, 4, 6}},  {"scheduled", {3, 4, 6}},
    {"gone", {3, 4, 6}},       {"manual", {3, 6}},       {"closed", {3}},          {"killed", {3}},
    {"stop-failed", {3}},      {"launched", {3, 5}},     {"launch-failed", {3, 4}}, {"backing-off", {3, 4}},
    {"unsafe-list", {3, 4}},   {"list-unreadable", {3, 4}}, {"list-utf16", {3, 4}}, {"paused", {4}},
    {"resumed", {}},
};

// Looks the message up in the module's own table for one exact language. With a specific language
// id FormatMessageW does not fall back to another language, so a missing translation comes back as
// an empty string.
std::wstring Format(HMODULE module, DWORD id, LANGID language)
{
    // FORMAT_MESSAGE_ARGUMENT_ARRAY makes the call read its last parameter as an array of
    // pointer-sized values, not as a real va_list; hence this array and the cast below. %1 reads
    // args[0] and %6 reads args[5].
    DWORD_PTR args[std::size(kStrings)];
    for (size_t i = 0; i < std::size(kStrings); ++i)
        args[i] = reinterpret_cast<DWORD_PTR>(kStrings[i]);
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // the variable passed as the buffer, so the address of text is what is cast. That memory must
    // go back through LocalFree.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY |
                                       FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                   module, id, language, reinterpret_cast<wchar_t*>(&text), 0,
                                   reinterpret_cast<va_list*>(args));
    // On failure text is still null and n is 0, which gives an empty string; LocalFree accepts
    // null.
    std::wstring out(text ? text : L"", n);
    LocalFree(text);
    return out;
}

bool HasChinese(const std::wstring& text)
{
    for (wchar_t c : text) {
        // The basic block of Chinese characters. One of them is enough to call a text Chinese, and
        // an English sentence must hold none; full-width punctuation lies outside the range and
        // does not count.
        if (c >= 0x4E00 && c <= 0x9FFF)
            return true;
    }
    return false;
}

TEST(EventLog, EveryJournalEventFormatsThroughTheExesMessageTableInBothLanguages)
{
    // Loaded as a data file, the exe is mapped for its resources only: none of its code runs, and
    // the handle is still good for FormatMessageW.
    const util::LibraryHandle exe(LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(exe) << ProgramPath();
    // Every event of the table has a case here, so a new one fails until its sentence is checked.
    ASSERT_EQ(std::size(kMessageCases), std::size(app::kJournalEvents));
    for (const app::JournalEventWord& e : app::kJournalEvents) {
        SCOPED_TRACE(std::string(e.Word));
        // Stays null when no case carries the event's word. Equal counts alone would not show a
        // misspelt word in the table above.
        const MessageCase* c = nullptr;
        for (const MessageCase& m : kMessageCases) {
            if (m.word == e.Word)
                c = &m;
        }
        ASSERT_NE(c, nullptr) << "no case for the event";
        const std::wstring english = Format(exe.get(), e.Id, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        const std::wstring chinese = Format(exe.get(), e.Id, MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
        ASSERT_FALSE(english.empty()) << "no English message " << e.Id << ": error " << GetLastError();
        ASSERT_FALSE(chinese.empty()) << "no Chinese message " << e.Id << ": error " << GetLastError();
        EXPECT_FALSE(HasChinese(english)) << util::Utf8(english);
        EXPECT_TRUE(HasChinese(chinese)) << "the Chinese message is not in Chinese";
        // Both languages must show the same columns, so a translation that drops an insertion
        // fails as the English would.
        for (const std::wstring& text : {english, chinese}) {
            EXPECT_EQ(text.find(L'%'), std::wstring::npos) << "an insertion left unfilled: " << util::Utf8(text);
            // Columns count from 1 like the insertions, the array from 0: column 5 is kStrings[4],
            // the pid 4242.
            for (int column : c->columns)
                EXPECT_NE(text.find(kStrings[column - 1]), std::wstring::npos)
                    << "column " << column << " missing from: " << app::Utf8(text);
        }
    }
}

// Ids are the log's key for an event: two events sharing one would read alike in every tool.
TEST(EventLog, EveryEventHasAnIdOfItsOwn)
{
    for (size_t i = 0; i < std::size(app::kJournalEvents); ++i) {
        // Starting at i + 1 compares each pair once and never an event with itself; 21 events make
        // 210 pairs.
        for (size_t j = i + 1; j < std::size(app::kJournalEvents); ++j)
            EXPECT_NE(app::kJournalEvents[i].Id, app::kJournalEvents[j].Id)
                << app::kJournalEvents[i].Word << " and " << app::kJournalEvents[j].Word;
    }
}

struct Recorded {
    // In the order the events were handed over; the tests index into it, so the order is part of
    // what they check.
    std::vector<app::EventRecord> records;
    const app::EventRecord* Last(const wchar_t* word) const
    {
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            if (it->Strings[1] == word)
                return &*it;
        }
        return nullptr;
    }
};

// The hook keeps a reference to log, so log must outlive the window built from this Start. The
// tests declare log before the fixture, which makes it the later of the two to be destroyed.
MainWindowFixture::Start Recording(Recorded& log)
{
    MainWindowFixture::Start start;
    start.eventLog = [&log](const app::EventRecord& r) { log.records.push_back(r); };
    return start;
}

// Each event handed to the log matches the journal's line of it, column for column.
void ExpectSameAsJournal(const Recorded& log, const MainWindowFixture& dog)
{
    const std::vector<JournalEntry> journal = dog.Journal();
    // The same number on both sides means that no event went to only one of them; it also keeps
    // the indexing below in range.
    ASSERT_EQ(log.records.size(), journal.size());
    for (size_t i = 0; i < journal.size(); ++i) {
        // The strings stand in the journal's column order, the same that the insertions count:
        // s[0] is the time for %1, s[5] the picture for %6.
        const app::JournalColumns& s = log.records[i].Strings;
        EXPECT_EQ(app::Utf8(s[0]), journal[i].time);
        EXPECT_EQ(app::Utf8(s[1]), journal[i].event);
        EXPECT_EQ(app::Utf8(s[2]), journal[i].program);
        EXPECT_EQ(app::Utf8(s[3]), journal[i].detail);
        EXPECT_EQ(app::Utf8(s[4]), journal[i].pid);
        EXPECT_EQ(app::Utf8(s[5]), journal[i].picture);
    }
}

struct Expected {
    const wchar_t* word;
    WORD id;
    app::EventLevel level;
};

// Compares the whole sequence, so an extra, missing or reordered event fails too. The ASSERT below
// returns from this function only; callers wrap it in ASSERT_NO_FATAL_FAILURE so that they stop
// before indexing records that may not be there.
void ExpectIdsAndLevels(const Recorded& log, const std::vector<Expected>& expected)
{
    ASSERT_EQ(log.records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(util::Utf8(expected[i].word));
        EXPECT_EQ(log.records[i].Strings[1], expected[i].word);
        EXPECT_EQ(log.records[i].Id, expected[i].id);
        EXPECT_EQ(log.records[i].Level, expected[i].level);
    }
}

TEST(EventLog, TheStartAndARealRestartGoToTheLogWithTheirIdsLevelsAndColumns)
{
    using L = app::EventLevel;
    Recorded log;
    WatchedProgram program;
    program.Start("Runtime Error 217");
    // Building the fixture already hands over the started event, before any row or tick; it is
    // record 0 in what follows.
    MainWindowFixture dog(Recording(log));
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].Strings[2], app::OwnExePath());
    dog.AddRow("Static", "error", program.Path(), program.RelaunchParams("calm"));

    // One tick produces the whole chain checked below: restart, then closed for the old process,
    // then launched for the new one.
    dog.TickAt(At(12, 0, 0));

    ASSERT_TRUE(program.WaitRelaunches(1));
    ASSERT_NO_FATAL_FAILURE(ExpectIdsAndLevels(log, {{L"started", 101, L::Information},
                                                     {L"restart", 201, L::Warning},
                                                     {L"closed", 301, L::Information},
                                                     {L"launched", 304, L::Information}}));
    ExpectSameAsJournal(log, dog);
    EXPECT_EQ(log.records[1].Strings[3], L"Runtime Error 217");
    EXPECT_FALSE(log.records[1].Strings[5].empty()) << "the picture's column";
    // The launched line carries the pid of the new process, compared here with the one the
    // relaunched program reported itself.
    EXPECT_EQ(log.records[3].Strings[4], std::to_wstring(program.Relaunches()[0].pid));
}

TEST(EventLog, ALaunchThatFailsGoesToTheLogAsAnErrorWithTheSystemsText)
{
    using L = app::EventLevel;
    Recorded log;
    MainWindowFixture dog(Recording(log));
    FailingRelaunch failing(dog);

    dog.TickAt(At(12, 0, 0));

    ASSERT_TRUE(failing.removed);
    // The chain differs from a good restart in its last two steps: the old program ends as killed,
    // and the launch gives launch-failed at Error level where launched would be Information.
    ASSERT_NO_FATAL_FAILURE(ExpectIdsAndLevels(log, {{L"started", 101, L::Information},
                                                     {L"restart", 201, L::Warning},
                                                     {L"killed", 302, L::Information},
                                                     {L"launch-failed", 305, L::Error}}));
    ExpectSameAsJournal(log, dog);
    EXPECT_FALSE(log.records[3].Strings[3].empty()) << "the system's text";
}

TEST(EventLog, IsOnUnlessTheSettingSwitchesItOff)
{
    // An empty list shows the default: the log is on without any setting, and only EventLog=0
    // turns it off.
    const struct {
        const char* list;
        bool on;
    } cases[] = {{"", true}, {"[Settings]\r\nEventLog=1\r\n", true}, {"[Settings]\r\nEventLog=0\r\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        MainWindowFixture dog(c.list);
        // Looks only at whether a handler is set, not at what it does with an event.
        EXPECT_EQ(static_cast<bool>(dog->Dog().Reports().EventLog), c.on);
    }
}

// The source's key, as the event log service reads it.
struct SourceKey {
    // True only if EventMessageFile can be read with the expected type; a key without that value
    // counts as absent.
    bool present = false;
    std::wstring messageFile;
    DWORD types = 0;
};

SourceKey ReadSourceKey()
{
    SourceKey key;
    // Zeroed, so that messageFile is empty when the value is missing.
    wchar_t file[MAX_PATH * 2] = {};
    DWORD size = sizeof file;
    // RRF_NOEXPAND returns the stored text as it was written, with no environment variables
    // replaced. RegGetValueW requires it when the type is restricted to REG_EXPAND_SZ, and a plain
    // REG_SZ value would be refused.
    key.present = RegGetValueW(HKEY_LOCAL_MACHINE, app::kEventSourceKey, L"EventMessageFile",
                               RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, file, &size) == ERROR_SUCCESS;
    key.messageFile = file;
    // The size goes in as the room available and comes out as the bytes used, so it must be set
    // anew for the second value.
    size = sizeof key.types;
    RegGetValueW(HKEY_LOCAL_MACHINE, app::kEventSourceKey, L"TypesSupported", RRF_RT_REG_DWORD, nullptr, &key.types,
                 &size);
    return key;
}

// Runs exe with one argument, its output into a file; the exit code and what it said.
struct Answer {
    DWORD exitCode = 0;
    std::string output;
};
// A program that cannot be started or does not end gives the exit code ~0u, so a caller expecting
// 0 fails and prints the reason held in output.
Answer RunSwitch(const std::string& exe, const std::string& argument)
{
    TempDir dir;
    const std::string outFile = dir.File("out.txt");
    // The TRUE makes the file's handle inheritable. Together with the TRUE passed to
    // CreateProcessA it lets the child write to it as its standard output and error.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Answer answer;
    {
        // The inner block closes this process's handle to the file before the file is read back
        // below.
        const util::FileHandle out(CreateFileA(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = out.get();
        si.hStdError = out.get();
        // CreateProcessA takes the command line as a writable buffer, hence a string of its own.
        // Only the exe's path is quoted; the argument goes in as given.
        std::string command = QuoteArg(exe) + " " + argument;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
            return {~0u, "not started"};
        const util::KernelHandle process(pi.hProcess), thread(pi.hThread);
        // Twenty seconds bounds a switch that wrongly stays running, for instance as a watchdog;
        // it is then ended so that it does not outlive the test.
        if (WaitForSingleObject(process.get(), 20000) != WAIT_OBJECT_0) {
            TerminateProcess(process.get(), 1);
            return {~0u, "did not end"};
        }
        GetExitCodeProcess(process.get(), &answer.exitCode);
    }
    answer.output = ReadFileBytes(outFile);
    return answer;
}

TEST(EventLog, RegisterWritesTheSourcesKeyWithTheExesPathAndUnregisterRemovesIt)
{
    const CopiedProgram copy("VoktaCheck.exe", ProgramPath());
    const std::string exe = copy.Path();
    // Clears what an earlier run may have left. The result is not looked at, since the key is
    // usually absent; the next line checks the state that matters.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, app::kEventSourceKey);
    ASSERT_FALSE(ReadSourceKey().present);

    const Answer registered = RunSwitch(exe, "/register-eventlog");
    EXPECT_EQ(registered.exitCode, 0u) << registered.output;
    EXPECT_NE(registered.output.find("registered"), std::string::npos) << registered.output;
    const SourceKey key = ReadSourceKey();
    ASSERT_TRUE(key.present);
    EXPECT_EQ(util::Utf8(key.messageFile), exe);
    // The three types are the bits 1, 2 and 4, so the value must be exactly 7.
    EXPECT_EQ(key.types, static_cast<DWORD>(EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE));
    // No journal beside the copied exe's list means that the switch did its work and ended without
    // starting to watch.
    EXPECT_EQ(GetFileAttributesA(vktest::JournalFileOf(vktest::ListFileOf(exe)).c_str()), INVALID_FILE_ATTRIBUTES)
        << "the switch started a watchdog";

    // Capitals on purpose: the switch is recognised in either case.
    const Answer unregistered = RunSwitch(exe, "/UNREGISTER-EVENTLOG");
    EXPECT_EQ(unregistered.exitCode, 0u) << unregistered.output;
    EXPECT_NE(unregistered.output.find("no longer registered"), std::string::npos) << unregistered.output;
    EXPECT_FALSE(ReadSourceKey().present);
    const Answer again = RunSwitch(exe, "/unregister-eventlog");
    EXPECT_EQ(again.exitCode, 0u) << "a source not registered is no error: " << again.output;
}

// Wine as root is never refused the key, so the answer to a refusal is asked for directly.
TEST(EventLog, ARefusedRegistrySaysAdministratorRightsAreNeededInTheProgramsLanguage)
{
    const struct {
        util::UiLanguage language;
        const wchar_t* admin;
    } cases[] = {{util::UiLanguage::English, L"administrator"}, {util::UiLanguage::Chinese, L"管理员"}};
    for (const auto& c : cases) {
        // The language is a setting of the whole process, not of this call, which is why the test
        // puts it back at its end.
        util::UseUiLanguage(c.language);
        for (const app::EventSourceSwitch which : {app::EventSourceSwitch::Register, app::EventSourceSwitch::Unregister}) {
            const std::wstring refused = app::EventSourceAnswer(which, ERROR_ACCESS_DENIED);
            EXPECT_NE(refused.find(c.admin), std::wstring::npos) << app::Utf8(refused);
            EXPECT_NE(refused.find(app::SystemErrorText(ERROR_ACCESS_DENIED)), std::wstring::npos) << app::Utf8(refused);
            // The hint about rights belongs to the refusal only; success must not mention an
            // administrator.
            EXPECT_EQ(app::EventSourceAnswer(which, ERROR_SUCCESS).find(c.admin), std::wstring::npos);
        }
    }
    // Leaves Chinese in force for the tests that run after this one in the same process.
    util::UseUiLanguage(util::UiLanguage::Chinese);
}

}  // namespace
