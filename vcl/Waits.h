// Waits that keep the windows alive: what needs the application object.
#pragma once
#include <windows.h>

namespace vcl {

// Waits while dispatching messages; about Milliseconds / 2 in all (the count drops once a pass
// while the clock runs too). Always at least one pass.
void Delay(int milliseconds);
// Whether a wait begun at start with `remaining` passes left is over at now; the tick
// counter may have wrapped in between.
bool DelayOver(int remaining, DWORD start, DWORD now) noexcept;

}  // namespace vcl
