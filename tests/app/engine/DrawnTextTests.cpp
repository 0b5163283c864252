// Rows of class "UIA:<type>" on a real program that draws its texts (vkdrawn): the minute's check
// restarts it on a text nested in its elements, and one that does not answer costs the scan at
// most the read's bound and counts for hung=N.
#include <gtest/gtest.h>

#include "inspect/UiaText.h"
#include "tests/app/engine/EngineSupport.h"

namespace {

using namespace vktest;

// A copy of vkdrawn in a folder of its own; its starts (relaunches included) are logged there.
class DrawnProgram {
public:
    DrawnProgram() : copy_("drawn.exe", FixturePath("vkdrawn")) {}

    const std::string& Path() const noexcept { return copy_.Path(); }
    std::string InfoFile() const { return copy_.File("info.txt"); }

    std::vector<std::string> Options(const std::string& text, const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> o{"--title", "Drawn", "--nest", "4", "--text", "Text", text};
        o.insert(o.end(), more.begin(), more.end());
        o.insert(o.end(), {"--info", InfoFile(), "--timeout", "90000"});
        return o;
    }
    std::string RelaunchParams(const std::string& text) const
    {
        std::string params;
        for (const std::string& a : Options(text))
            params += (params.empty() ? "" : " ") + QuoteArg(a);
        return params;
    }
    // Starts it and waits until its window is up.
    bool Start(const std::string& text, const std::vector<std::string>& more = {})
    {
        if (!process_.Start(Path(), Options(text, more)))
            return false;
        const std::string ready = "ready " + std::to_string(process_.Id());
        return WaitFor([&] { return ReadFileBytes(InfoFile()).find(ready) != std::string::npos; }, 20s);
    }
    ChildProcess& First() noexcept { return process_; }
    // Whether a process other than the first has started from the copy.
    bool Relaunched() const
    {
        return WaitFor(
            [&] {
                for (const StartLine& s : Starts(InfoFile())) {
                    if (s.pid != process_.Id())
                        return true;
                }
                return false;
            },
            20s);
    }

private:
    CopiedProgram copy_;
    ChildProcess process_;
};

TEST(DrawnText, ATextNestedInTheElementsRestartsTheProgramAtSecondZero)
{
    DrawnProgram program;
    ASSERT_TRUE(program.Start("Runtime error 217 at 00410000"));
    MainWindowFixture dog;
    dog.AddRow("UIA:Text", "error 217", program.Path(), program.RelaunchParams("all fine"));

    dog.TickAt(At(12, 0, 0));
    EXPECT_TRUE(program.Relaunched());
    EXPECT_TRUE(program.First().WaitExit(10s));
    EXPECT_EQ(dog.Events(), (std::vector<std::string>{"restart", "closed", "launched"}));
    ASSERT_NE(dog.Last("restart"), nullptr);
    EXPECT_EQ(dog.Last("restart")->detail, "Runtime error 217 at 00410000") << "the element's text";
    EXPECT_EQ(dog.Count(0), "1");

    // The relaunch draws no such text: nothing more happens.
    dog.TickAt(At(12, 1, 0));
    EXPECT_EQ(dog.Count(0), "1");
}

TEST(DrawnText, AProgramThatDoesNotAnswerCostsAScanItsBoundAndCountsForHung)
{
    const struct {
        const char* name;
        const char* option;
    } cases[] = {
        {"the provider blocks", "--block"},
        {"the window stops answering", "--hang"},
    };
    for (const auto& c : cases) {
        DrawnProgram program;
        ASSERT_TRUE(program.Start("Runtime error", {c.option})) << c.name;
        MainWindowFixture dog;
        dog.AddRowWithOptions("UIA:Text", "error", program.Path(), program.RelaunchParams("all fine"),
                              "\tcolor=red;hung=2");

        const DWORD start = GetTickCount();
        dog.TickAt(At(12, 0, 0));
        EXPECT_LE(GetTickCount() - start, inspect::kUiaRowBoundMs + 1000) << c.name;
        EXPECT_TRUE(program.First().Running()) << c.name << ": restarted after one scan of two";
        EXPECT_EQ(dog.Events(), std::vector<std::string>{}) << c.name << ": text of a window that did not answer";

        dog.TickAt(At(12, 1, 0));
        EXPECT_TRUE(program.First().WaitExit(10s)) << c.name;
        EXPECT_TRUE(program.Relaunched()) << c.name;
        EXPECT_EQ(dog.Events(), (std::vector<std::string>{"not-responding", "killed", "launched"})) << c.name;
        // The worker has come back from the read the kill ended, and reads the relaunch.
        EXPECT_TRUE(WaitFor([&] { return !inspect::UiaHeldBy(program.First().Id()); }, 45s)) << c.name;
    }
}

}  // namespace
