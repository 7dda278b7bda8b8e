// QuillonUIStartup.h — starts and stops the library together with its windowed modules (the dialogs it
// registers with the actions library), for programs that show the library's dialogs.
#pragma once

// The library's start-up (QuillonStartup), then the windowed modules' registrations; raises what the
// start-up raises.
void QuillonUIStartup();
// Undoes both, in reverse order.
void QuillonUIShutdown();
