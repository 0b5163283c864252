// The check's decision on the text read from a row's control, without a window: the process-level
// cases in CheckTests.cpp reach the same function through real fixture windows.
#include <gtest/gtest.h>

#include <string>

#include "app/Supervisor.h"

namespace {

struct TextCase {
    const char* name;
    std::wstring text;
    const wchar_t* signature;
    bool running;
    bool restarts;
};

const TextCase kTextCases[] = {
    {"signature in other case", L"Runtime ERROR 217", L"error", true, true},
    {"signature on the third line", L"first\r\nsecond\r\nfatal Error here", L"FATAL error", true, true},
    {"signature on a first line that ends", L"Error\r\n", L"error", true, true},
    {"lone LF before the signature", L"\nError", L"error", true, true},
    {"lone CR before the signature", L"\rError", L"error", true, true},
    // An empty first line: the program is still writing its text, unless it has gone.
    {"empty first line, program runs", L"\r\nError", L"error", true, false},
    {"empty first line, program gone", L"\r\nError", L"error", false, true},
    {"first line filled, program gone", L"Error", L"error", false, true},
    {"signature not shown", L"All fine", L"error", true, false},
    {"signature not shown, program gone", L"All fine", L"error", false, false},
    {"nothing read", L"", L"error", true, false},
    {"nothing read, program gone", L"", L"error", false, false},
    {"signature only across a line break", L"Runtime\r\nerror", L"runtime error", true, false},
    {"signature longer than the text", L"Err", L"error", true, false},
    {"empty signature", L"Error", L"", true, false},
    {"empty signature, program gone", L"\r\nError", L"", false, false},
};

TEST(TextDecision, TableOfCases)
{
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::RestartOnText(c.text, c.signature, c.running), c.restarts);
    }
}

}  // namespace
