#pragma once
// The frequency of a tone in samples: rising zero crossings per second from sample `from` on;
// 0 without two crossings.

#include <cstddef>
#include <vector>

namespace tvc::test {

inline double toneFrequency(const std::vector<float> &samples, size_t from, double rate, size_t to = 0)
{
    if (to == 0 || to > samples.size())
        to = samples.size();
    size_t first = 0, last = 0;
    int crossings = -1;
    for (size_t i = from + 1; i < to; ++i) {
        if (samples[i - 1] < 0.f && samples[i] >= 0.f) {
            if (crossings < 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    return crossings > 0 ? double(crossings) * rate / double(last - first) : 0.0;
}

} // namespace tvc::test
