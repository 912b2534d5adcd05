#pragma once
// The audio bit-rate lists of the settings pages, over the AAC bit-rate map.

#include <QList>

#include <map>

class QComboBox;

// The value itself when served; else the smallest served above it (10000 and more do not
// count), else the largest below it; 192 when nothing is served.
int NearestAvailableAudioBitrate(int bitrate);
// Ascending bit rate -> AAC encoder type, built once on first use.
const std::map<int, const char *> &GetAudioBitrateMap();
// Caps each list at the served rate nearest maximum; a selection beyond it drops to the rate
// nearest half the maximum and is marked "changed" for the next save.
void LimitAudioBitrateLists(const QList<QComboBox *> &boxes, int maximum);
// ---- one list filled with every served rate (tool tip: its encoder's name), the
// current text kept, without change signals.
void FillAudioBitrateList(QComboBox *box);
