// What the two benchmark programs share: copies of the fixture program that run as distinct
// watched programs, and the resource counters of the watchdog's own process.
#pragma once
#include <windows.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/Process.h"

namespace bench {

// Milliseconds since an arbitrary start, to a fraction.
double NowMs();

// The local time now with its second set to 0: every tick handed this time scans.
SYSTEMTIME SecondZeroNow();

// Copies of the built fixture, "<name><n>.exe" each in a folder of its own: each copy is a
// program of its own to the watchdog. Whatever runs from them ends when the object goes.
class Programs {
public:
    Programs(const std::string& name, std::size_t count);

    const std::string& Path(std::size_t n) const { return copies_.at(n)->Path(); }
    std::size_t Count() const noexcept { return copies_.size(); }
    bool Copied() const noexcept { return copied_; }

    // Starts copy n with the fixture's options and waits until its windows are up; false when it
    // did not come up.
    bool Start(std::size_t n, std::vector<std::string> options);
    std::size_t Started() const noexcept { return running_.size(); }
    // A folder for files of the programs' own.
    std::string File(const std::string& name) const { return dir_.File(name); }

private:
    vktest::TempDir dir_;
    std::vector<std::unique_ptr<vktest::CopiedProgram>> copies_;
    // Ended before the copies end what else runs from them (relaunches).
    std::vector<std::unique_ptr<vktest::Fixture>> running_;
    bool copied_ = true;
};

// The processes that own the top-level windows now, and those windows.
struct Desktop {
    std::size_t windows = 0;
    std::size_t processes = 0;
};
Desktop CountDesktop();

// The watchdog's own resources. Where this system does not give a counter (Wine gives 0 for
// all four), another way of counting the same thing is used, and Source says which.
struct Resources {
    std::uint64_t handles = 0;
    std::uint64_t gdi = 0;
    std::uint64_t user = 0;
    std::uint64_t privateBytes = 0;
};

class ResourceMeter {
public:
    ResourceMeter();  // picks each counter's source once
    Resources Measure() const;
    // One line per counter: where its figure comes from.
    std::string Sources() const;

private:
    bool apiHandles_ = true;
    bool apiGdi_ = true;
    bool apiUser_ = true;
    bool apiPrivate_ = true;
};

}  // namespace bench
