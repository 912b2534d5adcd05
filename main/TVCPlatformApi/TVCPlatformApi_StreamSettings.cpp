// The destination of the stream: the main window's libobs streaming service.
#include "TVCPlatformApi.h"

#include "TVCBasic.h"
#include "log-setup.h"

#include <obs.hpp>

#include <cstring>

namespace {

const char *kModule = "PlatformService";

// Whether stock rtmp-services lists the name among the services it streams to.
bool commonServiceKnows(const std::string &name)
{
    obs_properties_t *props = obs_get_service_properties("rtmp_common");
    if (!props)
        return false;
    bool known = false;
    if (obs_property_t *list = obs_properties_get(props, "service")) {
        const size_t count = obs_property_list_item_count(list);
        for (size_t i = 0; i < count && !known; ++i) {
            const char *item = obs_property_list_item_string(list, i);
            known = item && name == item;
        }
    }
    obs_properties_destroy(props);
    return known;
}

} // namespace

void TVCPlatformApi::saveStreamSettings(const std::string &name, const std::string &server, const std::string &key)
{
    if (liveStatus == Living)
        return;
    TVCBasic *main = TVCBasic::Get();
    if (!main) {
        TVC_WARN(kModule, "stream settings not saved: no main window");
        return;
    }
    TVC_INFO(kModule, "save stream settings: service %s, server %s", name.c_str(), server.c_str());
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "service", name.c_str());
    obs_data_set_string(settings, "server", server.c_str());
    obs_data_set_string(settings, "key", key.c_str());

    // rtmp_common streams only to the services it lists; any other name (the relay's "Talvo", a
    // custom server) goes through rtmp_custom with the same server and key.
    const char *id = commonServiceKnows(name) ? "rtmp_common" : "rtmp_custom";
    obs_service_t *current = main->GetService();
    if (current && strcmp(obs_service_get_id(current), id) == 0) {
        obs_service_update(current, settings);
        return;
    }
    OBSServiceAutoRelease created = obs_service_create(id, "default_service", settings, nullptr);
    if (!created) {
        TVC_WARN(kModule, "stream settings not saved: no %s service", id);
        return;
    }
    main->SetService(created);
}
