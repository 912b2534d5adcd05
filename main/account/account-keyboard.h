#pragma once
// Whether Alt and F4 are held on the X server right now: a close request made by that shortcut is
// ignored by the dialogs that must be ended by their buttons.

bool tvc_alt_f4_held_down();
