#pragma once
// The CPU figures that the status bar shows, for code that reports them off the main thread.

#include <utility>

// (whole machine, this program) in percent. The machine's share is measured since the previous
// call (since boot at the first one); the program's is the performance counter's latest sample,
// 0 before its first one.
std::pair<double, double> cpu_usage_snapshot();
