#pragma once
// The libobs id of a registered hotkey found by its name, for tests that press it through the
// main window's routing.

#include <obs.h>

#include <cstring>

namespace tvc::test {

// The first hotkey of that name; OBS_INVALID_HOTKEY_ID without one.
inline obs_hotkey_id hotkeyByName(const char *name)
{
    struct Search {
        const char *name;
        obs_hotkey_id id;
    } search{name, OBS_INVALID_HOTKEY_ID};
    obs_enum_hotkeys(
        [](void *data, obs_hotkey_id id, obs_hotkey_t *key) {
            auto *s = static_cast<Search *>(data);
            if (std::strcmp(obs_hotkey_get_name(key), s->name) == 0)
                s->id = id;
            return s->id == OBS_INVALID_HOTKEY_ID;
        },
        &search);
    return search.id;
}

} // namespace tvc::test
