#pragma once
// The session message bus and the saver's start.

namespace lumadeck {

// Qt's X11 platform asks the session bus about accessibility as it starts. Where no session
// bus exists (a bare X server, a kiosk, a display manager's greeter), the bus library then
// starts a bus of its own (dbus-launch and a dbus-daemon that outlive the saver), which costs
// the saver hundreds of milliseconds before its first picture and leaves a daemon behind for
// every start. The saver modes start no other programs and need no bus: when there is none,
// this marks the session bus as unavailable for this process. With a session bus (its address
// set, or the per-user bus socket present) nothing changes.
void AvoidStartingASessionBus();

} // namespace lumadeck
