#pragma once
// The camera source "dshow_input": one effect session per source, whose rendered frames and
// audio it outputs.

void register_dshow_input();
// At the module's unload: waits for the threads that collect ended sessions.
void join_dshow_session_reapers();
