// The metrics file: voktacheck.prom in the Prometheus text format, in a folder that a collector
// reads (windows_exporter's textfile collector), written whole after every scan. Nothing of ours
// listens on the network.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "app/Supervisor.h"
#include "app/WatchRows.h"

namespace app {

inline constexpr wchar_t kMetricsFileName[] = L"voktacheck.prom";

// What the metrics say of the watchdog and each row. up: false for the last file, written as the
// watchdog ends, so a collector that keeps reading it does not take it for running.
struct MetricsState {
    bool Up = true;
    std::int64_t StartTime = 0;  // seconds since 1970
    const WatchRows* Rows = nullptr;
    const Supervisor* Supervision = nullptr;
};
std::string MetricsText(const MetricsState& state);

// A label's value as the format writes it: backslash, double quote and line feed escaped.
std::string MetricsLabel(std::string_view utf8);

// Writes the text into a file of its own beside the target, then puts it in the target's place,
// so a reader sees the old file or the new one, never part of one. False when the folder or the
// target refused; the next scan writes again, nothing here tries twice.
bool WriteMetricsFile(const std::wstring& folder, std::string_view text);

}  // namespace app
