// The beauty presets of the resource folder's beauty/1.json, 2.json, ... by their ID, and the
// reading of the beauty settings: which preset and how strong each feature is.
#pragma once

#include "TVCBeautyPreset.h"

#include <memory>
#include <string>
#include <unordered_map>

class TVCBeautyPresetMgr {
public:
    // Returns the number of presets held afterwards; a folder without presets keeps the old ones.
    size_t LoadPresets(const std::string &resourceFolder);
    // The preset named by the settings' "category" ("Sharp" by default), or null. Settings that
    // are not JSON select nothing.
    std::shared_ptr<TVCBeautyPreset> FindPreset(const std::string &settings) const;
    // Always the five features; a missing or non-number value takes its default.
    static std::unordered_map<std::string, float> ReadStrengths(const std::string &settings);
    size_t Count() const { return m_presets.size(); }
    void Clear() { m_presets.clear(); }

private:
    std::unordered_map<std::string, std::shared_ptr<TVCBeautyPreset>> m_presets;
};
