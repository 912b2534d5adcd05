#pragma once
// Whether Alt and F4 are held right now: a close request made by that shortcut is ignored by the
// dialogs that must be ended by their buttons. Defined with the live-info dialogs, which track the
// keys the program sees besides asking the X server.

bool tvc_alt_f4_held_down();
