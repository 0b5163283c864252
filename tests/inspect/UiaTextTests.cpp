// Reading drawn texts through UI Automation from real programs that paint their texts and
// publish them with a provider (vkdrawn): the field's names, what a read finds, and that a
// provider that blocks or a window that stops answering costs a read no more than its bound.
#include <gtest/gtest.h>

#include "inspect/ScanCache.h"
#include "inspect/UiaText.h"
#include "tests/inspect/InspectSupport.h"

namespace {

using util::FromUtf8;

using namespace vktest;

std::string DrawnPath() { return FixturePath("vkdrawn"); }

HWND DrawnWindow(const Fixture& fixture)
{
    const std::vector<HWND> windows = TopLevelWindowsOf(fixture.Id(), "VkDrawnWindow");
    return windows.empty() ? nullptr : windows.front();
}

// Until the worker is free of an abandoned read; a blocked provider's call ends with its process.
bool WorkerFree(DWORD processId)
{
    return WaitFor([&] { return !inspect::UiaHeldBy(processId); }, 45s);
}

TEST(UiaControlType, NamesAreUiasOwnWithCaseIgnored)
{
    const struct {
        const wchar_t* field;
        std::optional<int> type;
    } cases[] = {
        {L"UIA:Text", 50020},  {L"uia:text", 50020},      {L"UIA:Edit", 50004}, {L"UIA:DOCUMENT", 50030},
        {L"UIA:Pane", 50033},  {L"UIA:*", 0},             {L"UIA:Button", 50000}, {L"UIA:AppBar", 50040},
        {L"UIA:", std::nullopt}, {L"UIA:Texts", std::nullopt}, {L"UIA:Text ", std::nullopt},
        {L"Static", std::nullopt}, {L"UIA", std::nullopt},  {L"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inspect::UiaControlType(c.field), c.type) << c.field;
        EXPECT_EQ(inspect::IsUiaClass(c.field), std::wstring_view(c.field).size() >= 4 &&
                                                    AsciiUpper(std::wstring(c.field).substr(0, 4)) == L"UIA:")
            << c.field;
        // A known type's field comes back in UIA's spelling.
        if (c.type && *c.type != 0) {
            EXPECT_EQ(AsciiUpper(inspect::UiaClassField(*c.type)), AsciiUpper(c.field)) << c.field;
        }
    }
    EXPECT_EQ(inspect::UiaClassField(0), L"UIA:*");
}

TEST(ReadUiaText, FindsTheElementThatHoldsTheSignature)
{
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* field;
        const char* signature;
        const char* expected;
    } cases[] = {
        {"flat", {"--text", "Text", "Runtime error 217"}, "UIA:Text", "error 217", "Runtime error 217"},
        {"nested six deep", {"--nest", "6", "--text", "Text", "Access violation"}, "uia:text", "VIOLATION",
         "Access violation"},
        // Each element costs Wine 8 several calls into the program: few enough to fit the bound.
        {"after eight others", {"--filler", "8", "--text", "Text", "Out of memory"}, "UIA:Text", "memory",
         "Out of memory"},
        {"another type is passed over; the first text of the type stands",
         {"--text", "Button", "Fatal error", "--text", "Text", "all fine"}, "UIA:Text", "Fatal", "all fine"},
        {"any type", {"--text", "Button", "Fatal error", "--text", "Text", "all fine"}, "UIA:*", "Fatal",
         "Fatal error"},
        {"an Edit's value", {"--text", "Edit", "Disk is full"}, "UIA:Edit", "disk", "Disk is full"},
        {"a Document's value", {"--text", "Document", "Stack overflow"}, "UIA:Document", "overflow",
         "Stack overflow"},
        {"no element of the type", {"--text", "Text", "Runtime error"}, "UIA:Edit", "error", ""},
        {"an unknown type reads nothing", {"--text", "Text", "Runtime error"}, "UIA:Label", "error", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--title", c.name});
        Fixture fixture(args, DrawnPath());
        ASSERT_TRUE(fixture.Ready()) << c.name;
        // On a busy machine a read may reach its bound before the element: it is read again.
        inspect::UiaRead read;
        WaitFor(
            [&] {
                inspect::ScanCache cache;
                read = inspect::ReadUiaText(FromUtf8(fixture.Exe()), FromUtf8(c.field), FromUtf8(c.signature), &cache);
                return read.Answered && read.Text == FromUtf8(c.expected);
            },
            60s);
        EXPECT_TRUE(read.Answered) << c.name;
        EXPECT_EQ(read.Text, FromUtf8(c.expected)) << c.name;
        if (*c.expected) {
            EXPECT_EQ(read.Window, DrawnWindow(fixture)) << c.name;
        }
    }
}

TEST(ReadUiaText, AProgramThatDoesNotAnswerCostsAtMostTheBound)
{
    const struct {
        const char* name;
        const char* option;
        bool workerHeld;  // the read was abandoned inside UI Automation
    } cases[] = {
        {"the provider blocks", "--block", true},
        {"the window stops answering", "--hang", false},
    };
    for (const auto& c : cases) {
        Fixture fixture({"--text", "Text", "Runtime error", c.option}, DrawnPath());
        ASSERT_TRUE(fixture.Ready()) << c.name;
        const DWORD start = GetTickCount();
        const inspect::UiaRead read = inspect::ReadUiaText(FromUtf8(fixture.Exe()), L"UIA:Text", L"error");
        const DWORD spent = GetTickCount() - start;
        EXPECT_FALSE(read.Answered) << c.name;
        EXPECT_EQ(read.Text, L"") << c.name;
        EXPECT_LE(spent, inspect::kUiaRowBoundMs + 500) << c.name;
        EXPECT_EQ(inspect::UiaHeldBy(fixture.Id()), c.workerHeld) << c.name;
        if (c.workerHeld) {
            // Meanwhile another program's rows are not read: a second thread inside UI
            // Automation could deadlock the first. They count as not answering, at once.
            CopiedProgram copy("Other.exe", DrawnPath());
            Fixture other({"--text", "Text", "Runtime error"}, copy.Path());
            ASSERT_TRUE(other.Ready());
            const DWORD again = GetTickCount();
            EXPECT_FALSE(inspect::ReadUiaText(FromUtf8(copy.Path()), L"UIA:Text", L"error").Answered);
            EXPECT_LE(GetTickCount() - again, 500u);
        }
        fixture.Process().Terminate();
        ASSERT_TRUE(WorkerFree(fixture.Id())) << c.name;
    }
    // The worker serves again.
    Fixture after({"--text", "Text", "Runtime error"}, DrawnPath());
    ASSERT_TRUE(after.Ready());
    EXPECT_EQ(inspect::ReadUiaText(FromUtf8(after.Exe()), L"UIA:Text", L"error").Text, L"Runtime error");
}

TEST(UiaElementAt, GivesTheTypeAndTextDrawnUnderThePoint)
{
    const struct {
        const char* type;
        const char* text;
        const char* field;
    } cases[] = {
        {"Text", "Runtime error 217", "UIA:Text"},
        {"Edit", "Cannot save file", "UIA:Edit"},
    };
    for (const auto& c : cases) {
        Fixture fixture({"--text", c.type, c.text}, DrawnPath());
        ASSERT_TRUE(fixture.Ready()) << c.text;
        const HWND window = DrawnWindow(fixture);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        // The fixture paints its first line in the client area's top 20 pixels.
        inspect::UiaElement element;
        WaitFor(
            [&] {
                element = inspect::UiaElementAt(window, {origin.x + 10, origin.y + 10});
                return !element.Text.empty();
            },
            60s);
        EXPECT_EQ(element.ClassField, FromUtf8(c.field)) << c.text;
        EXPECT_EQ(element.Text, FromUtf8(c.text)) << c.text;
    }
}

}  // namespace
