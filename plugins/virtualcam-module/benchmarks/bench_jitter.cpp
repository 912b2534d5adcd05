// The camera's frame period over 10 s (--seconds=N) at 30 fps: the module loaded by path, its
// samples timed on arrival; prints mean, standard deviation, 99th percentile and maximum of the
// period's deviation from 33.333 ms.
#include "talvo-vcam.h"
#include "TestPaths.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Filled by onSample as the camera delivers, while main waits on it. The lock guards arrivals;
// wanted is set before the camera is connected.
struct Timing {
    std::mutex lock;
    std::condition_variable done;
    std::vector<double> arrivals; // ms
    size_t wanted = 0;
    std::chrono::steady_clock::time_point zero = std::chrono::steady_clock::now();
};

void onSample(void *param, const tvc_vcam_sample *)
{
    auto *t = static_cast<Timing *>(param);
    std::lock_guard<std::mutex> guard(t->lock);
    // Later samples are dropped, so the vector no longer changes once the count is reached and
    // main can read it without the lock.
    if (t->arrivals.size() >= t->wanted)
        return;
    t->arrivals.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t->zero).count());
    if (t->arrivals.size() >= t->wanted)
        t->done.notify_all();
}

} // namespace

int main(int argc, char **argv)
{
    int seconds = 10;
    // Text that is not a number makes atoi return 0, which is raised to 1 second.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::max(1, std::atoi(argv[i] + 10));
    void *library = dlopen(tvc::test::treePathUtf8(TVC_VCAM_MODULE), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return 1;
    // dlsym returns untyped pointers, so the compiler cannot check these signatures against the
    // module's functions; a change there has to be repeated here.
    auto create = reinterpret_cast<tvc_vcam_t *(*)()>(dlsym(library, "tvc_vcam_create"));
    auto release = reinterpret_cast<unsigned long (*)(tvc_vcam_t *)>(dlsym(library, "tvc_vcam_release"));
    auto connect = reinterpret_cast<bool (*)(tvc_vcam_t *, tvc_vcam_sink_cb, void *)>(dlsym(library, "tvc_vcam_connect"));
    auto pause = reinterpret_cast<int (*)(tvc_vcam_t *)>(dlsym(library, "tvc_vcam_pause"));
    auto disconnect = reinterpret_cast<void (*)(tvc_vcam_t *)>(dlsym(library, "tvc_vcam_disconnect"));
    if (!create || !release || !connect || !pause || !disconnect)
        return 2;
    Timing timing;
    // One more than the periods: 10 seconds need 301 arrivals for 300 periods.
    timing.wanted = size_t(seconds) * 30 + 1;
    tvc_vcam_t *camera = create();
    if (!camera || !connect(camera, onSample, &timing) || pause(camera) != 0)
        return 3;
    {
        std::unique_lock<std::mutex> guard(timing.lock);
        // The condition also covers spurious wakeups and samples that all came before this wait
        // began.
        timing.done.wait(guard, [&] { return timing.arrivals.size() >= timing.wanted; });
    }
    disconnect(camera);
    release(camera);
    std::vector<double> deviation;
    // Early and late periods count alike: arrivals 35 ms apart and arrivals 31.667 ms apart both
    // deviate by about 1.667 ms.
    for (size_t i = 1; i < timing.arrivals.size(); ++i)
        deviation.push_back(std::fabs(timing.arrivals[i] - timing.arrivals[i - 1] - 1000.0 / 30));
    double mean = 0, square = 0;
    for (double d : deviation) {
        mean += d;
        square += d * d;
    }
    mean /= double(deviation.size());
    // The root of the mean square minus the squared mean: deviations of 1 and 3 give sqrt(5 - 4) =
    // 1.
    const double sd = std::sqrt(square / double(deviation.size()) - mean * mean);
    // Sorting puts the maximum last and turns the percentile into an index: with 300 periods, 299
    // * 0.99 selects element 296.
    std::sort(deviation.begin(), deviation.end());
    std::printf("periods %zu over %d s (placeholder 1920x1080 NV12)\n", deviation.size(), seconds);
    std::printf("deviation from 33.333 ms: mean %.3f ms, sd %.3f ms, p99 %.3f ms, max %.3f ms\n", mean, sd,
                deviation[size_t(double(deviation.size() - 1) * 0.99)], deviation.back());
    // Early and late periods cancel out in the span, so a gap to the ideal shows drift rather than
    // jitter.
    std::printf("span %.1f ms for %zu periods (ideal %.1f)\n", timing.arrivals.back() - timing.arrivals.front(),
                deviation.size(), double(deviation.size()) * 1000.0 / 30);
    dlclose(library);
    return 0;
}
