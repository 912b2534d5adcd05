#pragma once
// The process-wide CPU usage sampler: a thread that takes libobs's CPU usage query once a
// second, read by the status bar, the statistics window, the reports and the freeze reporter.

#include <utility>

class TVCCpuUsageSampler;

// The sampler, created and started on first use; it stops and joins at process exit.
TVCCpuUsageSampler *cpu_usage_sampler();
// Stops the sampler before the exit (the application's end), so that libobs's count of its
// allocations finds the sampler's query released; the last figures stay readable.
void cpu_usage_sampler_stop();
// (whole machine, this process) in percent, as of the latest sample, read under the sampler's
// mutex; the first sample is taken when the sampler starts.
std::pair<double, double> cpu_usage_snapshot();
