#pragma once
// A plain libobs input kind for tests: nothing to render, only an id, an icon type and the output
// flags it declares, for code that looks sources up, names them or reads their kind.

#include <obs.h>

#include <list>
#include <string>

namespace tvc::test {

inline void registerTestSource(const std::string &id, obs_icon_type iconType = OBS_ICON_TYPE_UNKNOWN,
                               uint32_t outputFlags = 0)
{
    // libobs keeps the id pointer, so the texts must stay where they are.
    static std::list<std::string> ids;
    ids.push_back(id);
    obs_source_info info = {};
    info.id = ids.back().c_str();
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.icon_type = iconType;
    info.output_flags = outputFlags;
    info.get_name = [](void *) { return "test source"; };
    info.create = [](obs_data_t *, obs_source_t *) { return static_cast<void *>(&ids); };
    info.destroy = [](void *) {};
    obs_register_source(&info);
}

} // namespace tvc::test
