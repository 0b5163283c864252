// The check's decision on the text read from a row's control, without a window: the process-level
// cases in CheckTests.cpp reach the same function through real fixture windows.
#include <gtest/gtest.h>

#include <string>

#include "app/Supervisor.h"

namespace {

struct TextCase {
    const char* name;
    std::string text;
    const char* signature;
    bool running;
    bool restarts;
};

const TextCase kTextCases[] = {
    {"signature in other case", "Runtime ERROR 217", "error", true, true},
    {"signature on the third line", "first\r\nsecond\r\nfatal Error here", "FATAL error", true, true},
    {"signature on a first line that ends", "Error\r\n", "error", true, true},
    {"lone LF before the signature", "\nError", "error", true, true},
    {"lone CR before the signature", "\rError", "error", true, true},
    // An empty first line: the program is still writing its text, unless it has gone.
    {"empty first line, program runs", "\r\nError", "error", true, false},
    {"empty first line, program gone", "\r\nError", "error", false, true},
    {"first line filled, program gone", "Error", "error", false, true},
    {"signature not shown", "All fine", "error", true, false},
    {"signature not shown, program gone", "All fine", "error", false, false},
    {"nothing read", "", "error", true, false},
    {"nothing read, program gone", "", "error", false, false},
    {"signature only across a line break", "Runtime\r\nerror", "runtime error", true, false},
    {"signature longer than the text", "Err", "error", true, false},
    {"empty signature", "Error", "", true, false},
    {"empty signature, program gone", "\r\nError", "", false, false},
};

TEST(TextDecision, TableOfCases)
{
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::RestartOnText(c.text, c.signature, c.running), c.restarts);
    }
}

}  // namespace
