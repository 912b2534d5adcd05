#pragma once
// Keeps the last good person mask over detections that find nobody (a turned head, poor light):
// whole for the hold, then fading to nothing, so the person never blinks out. A mask of
// another size (the frame's size changed) replaces the held one at once.

#include <cstdint>
#include <vector>

class TVCMaskHold {
public:
    static constexpr std::int64_t kHoldMs = 1000;
    static constexpr std::int64_t kFadeMs = 500;

    // A detection's mask at `nowMs`; `person` tells whether it found somebody.
    void Update(const std::uint8_t *mask, int width, int height, bool person, std::int64_t nowMs);
    void Clear();
    bool Has() const { return width > 0; }
    int Width() const { return width; }
    int Height() const { return height; }
    // 1 while held, falling to 0 over the fade after the hold.
    float Strength(std::int64_t nowMs) const;
    // The mask to draw at `nowMs`, the held one scaled by the strength; true when it differs
    // from what the last call returned (or none was asked yet).
    bool Current(std::int64_t nowMs, const std::vector<std::uint8_t> *&out);

private:
    std::vector<std::uint8_t> held;
    std::vector<std::uint8_t> faded;
    int width = 0;
    int height = 0;
    std::int64_t lastPerson = 0;
    std::uint64_t version = 0;
    std::uint64_t shownVersion = ~0ull;
    float shownStrength = -1.f;
};
