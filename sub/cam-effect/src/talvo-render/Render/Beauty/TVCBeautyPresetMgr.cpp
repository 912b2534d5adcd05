/*
 * Loads numbered preset files into a map and answers settings text against it. Presets are handed
 * out as shared pointers, so one in use survives a later load or Clear. ReadStrengths is
 * independent of the map.
 */
#include "TVCBeautyPresetMgr.h"

#include "CommonHelpers.h"

#include <nlohmann/json.hpp>

size_t TVCBeautyPresetMgr::LoadPresets(const std::string &resourceFolder)
{
    const std::string folder = (resourceFolder.empty() ? GetDataDirectory() : resourceFolder) + "/beauty/";
    std::unordered_map<std::string, std::shared_ptr<TVCBeautyPreset>> loaded;
    // Numbering must have no gaps: the first number that yields no text ends the loop, so with
    // files 1, 2 and 4 the last is not read. A file with text that does not parse is only skipped.
    for (int n = 1;; ++n) {
        const std::string text = ReadFileText(folder + std::to_string(n) + ".json");
        if (text.empty())
            break;
        auto preset = std::make_shared<TVCBeautyPreset>();
        // When two files carry the same ID, the later number wins.
        if (preset->Parse(text))
            loaded[preset->id] = std::move(preset);
    }
    if (!loaded.empty())
        m_presets = std::move(loaded);
    return m_presets.size();
}

std::shared_ptr<TVCBeautyPreset> TVCBeautyPresetMgr::FindPreset(const std::string &settings) const
{
    const nlohmann::json j = nlohmann::json::parse(settings, nullptr, false);
    if (j.is_discarded())
        return nullptr;
    // Valid JSON that is not an object also selects this default.
    std::string category = "Sharp";
    if (j.is_object()) {
        const auto it = j.find("category");
        if (it != j.end() && it->is_string())
            category = it->get<std::string>();
    }
    const auto found = m_presets.find(category);
    return found == m_presets.end() ? nullptr : found->second;
}

std::unordered_map<std::string, float> TVCBeautyPresetMgr::ReadStrengths(const std::string &settings)
{
    std::unordered_map<std::string, float> strengths = {{"chin", 0.308270663f},
                                                        {"cheek", 0.666666687f},
                                                        {"cheekbone", 0.670068026f},
                                                        {"nose", 0.434108526f},
                                                        {"eyes", 0.404040396f}};
    const nlohmann::json j = nlohmann::json::parse(settings, nullptr, false);
    if (!j.is_object())
        return strengths;
    // Walking the defaults instead of the settings ignores unknown keys; a number is taken without
    // clamping.
    for (auto &entry : strengths) {
        const auto it = j.find(entry.first);
        if (it != j.end() && it->is_number())
            entry.second = it->get<float>();
    }
    return strengths;
}
