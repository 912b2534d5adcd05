#pragma once
// Reading and writing face-beauty preset records, from the user's preset folder and the scene
// collection's "beauty_config".

#include "TVCBeautyDataMgr.h"

#include <obs.h>

class QString;

class TVCBeautyHelper {
public:
    // The preset of a record; false for a record without a "default" object (skipped by readers).
    // Missing values keep BeautyPresetConfig's defaults (skin 100, the rest 0 and false).
    static bool PresetFromData(obs_data_t *record, BeautyPresetConfig &preset);
    // A new record of the preset with all its keys.
    static obs_data_t *PresetToData(const BeautyPresetConfig &preset);
    // Stores every "*.json" preset record of the folder in the data manager; a file that cannot be
    // read is logged and skipped. The folder is made when it is missing.
    static void LoadBeautyConfig(const QString &folder);
    // The six values of a "default" (or, with custom, a "custom") object into the preset; a
    // missing key keeps its value.
    static void ReadValues(obs_data_t *values, BeautyPresetConfig &preset, bool custom);
    // Lists the user's beauty image folder and logs each preset whose image is missing.
    static void CheckImages();
};
