#pragma once
// Resolution texts of the video settings.

#include <QString>

#include <cstdint>

// "1920x1080" (spaces and the case of the "x" do not matter) into its sizes: true when both lie
// between 4 and the device's maximum texture size and nothing follows. A size out of range
// leaves both at 0.
bool ParseResolutionText(const QString &text, uint32_t &cx, uint32_t &cy);
QString ResolutionText(uint32_t cx, uint32_t cy);
// The row (0 landscape, 1 portrait) and position of a preset size, largest first.
bool findPresetResolution(uint32_t cx, uint32_t cy, int &row, int &position);
// The largest texture the graphics device takes, read once (16384 when it reports none).
int MaxTextureSize();
