/*
 * Decides which person mask to show while detections come and go. Update stores a mask and the
 * time somebody was last seen, Strength turns the time since then into a factor, and Current
 * returns the stored mask or a scaled copy. A version counter lets Current notice new content even
 * at equal strength.
 */
#include "TVCMaskHold.h"

#include <algorithm>

void TVCMaskHold::Update(const std::uint8_t *mask, int width_, int height_, bool person, std::int64_t nowMs)
{
    if (!mask || width_ <= 0 || height_ <= 0)
        return;
    const bool sameSize = width_ == width && height_ == height;
    if (!person && sameSize)
        return; // the held mask stays and ages
    const std::size_t size = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    held.assign(mask, mask + size);
    width = width_;
    height = height_;
    // A first mask without anybody counts as already let go.
    lastPerson = person ? nowMs : nowMs - kHoldMs - kFadeMs;
    ++version;
}

void TVCMaskHold::Clear()
{
    held.clear();
    faded.clear();
    width = height = 0;
    ++version;
}

// With a hold of 1000 ms and a fade of 500 ms, an age of 1250 ms gives 1 - 250/500 = 0.5.
float TVCMaskHold::Strength(std::int64_t nowMs) const
{
    if (!Has())
        return 0.f;
    const std::int64_t age = nowMs - lastPerson;
    if (age <= kHoldMs)
        return 1.f;
    if (age >= kHoldMs + kFadeMs)
        return 0.f;
    return 1.f - static_cast<float>(age - kHoldMs) / static_cast<float>(kFadeMs);
}

// The returned pointer refers to this object's own buffers, so later Update, Clear or Current
// calls can change what it shows.
bool TVCMaskHold::Current(std::int64_t nowMs, const std::vector<std::uint8_t> *&out)
{
    const float strength = Strength(nowMs);
    const bool changed = version != shownVersion || strength != shownStrength;
    if (strength >= 1.f) {
        out = &held;
    } else {
        if (changed) {
            faded.resize(held.size());
            // Fixed-point scaling: strength 0.5 gives k = 128, and a mask value of 200 becomes 200
            // * 128 >> 8 = 100.
            const auto k = static_cast<std::uint32_t>(strength * 256.f);
            std::transform(held.begin(), held.end(), faded.begin(),
                           [k](std::uint8_t v) { return static_cast<std::uint8_t>((v * k) >> 8); });
        }
        out = &faded;
    }
    shownVersion = version;
    shownStrength = strength;
    return changed;
}
