// One watchdog per list: the first start with a list file claims it; a later start with the same
// file (full path, case ignored) brings the first one's window to the front and leaves, without
// touching the file. Copies with other list files run side by side.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

#include "util/Handle.h"

namespace app {

// The name of a list's claim: the same for every spelling of the path that differs in case only.
std::wstring ListClaimName(std::string_view listFile);

// The message a later start sends the first one's main window: come to the front.
UINT WakeMessage();

class ListClaim {
public:
    explicit ListClaim(const std::string& listFile);
    ~ListClaim();
    ListClaim(const ListClaim&) = delete;
    ListClaim& operator=(const ListClaim&) = delete;

    // True for the list's first start, and where no claim can be made at all.
    bool Owned() const noexcept { return owned_; }
    // The window a later start brings to the front.
    void Publish(HWND window) noexcept;
    // Asks the owner to show its window; false when it has none yet or does not answer within
    // deadlineMs (it may hang).
    bool WakeOwner(DWORD deadlineMs) const;

private:
    struct Shared;
    util::KernelHandle mapping_;
    Shared* shared_ = nullptr;
    bool owned_ = true;
};

}  // namespace app
