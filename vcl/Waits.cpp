/*
 * Runs a message-pumping wait that ends once its falling pass count meets the rising elapsed
 * ticks.
 */
#include "vcl/Waits.h"

#include "vcl/Forms.h"

namespace vcl {

bool DelayOver(int remaining, DWORD start, DWORD now) noexcept
{
    DWORD elapsed = now - start;  // unsigned: a wrap of the counter changes nothing
    // The sign test goes first because the cast would turn -1 into 4294967295 and prolong the
    // wait.
    return remaining <= 0 || static_cast<DWORD>(remaining) <= elapsed;
}

void Delay(int milliseconds)
{
    const DWORD start = GetTickCount();
    int remaining = milliseconds;
    do {
        if (Application)
            Application->ProcessMessages();
        Sleep(1);
        --remaining;
    } while (!DelayOver(remaining, start, GetTickCount()));
}

}  // namespace vcl
