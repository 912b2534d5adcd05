#pragma once
// The camera source "dshow_input": one effect session per source, whose rendered frames and
// audio it outputs.

void register_dshow_input();
