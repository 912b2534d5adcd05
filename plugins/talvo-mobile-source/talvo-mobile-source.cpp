// The module of the phone source talvo_mobile.
#include "mobile-source.h"

#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <QtGlobal>

#include <cstdlib>
#include <ctime>

// Registers the phone source type with libobs when the module loads. Creation allocates a
// mobile_source, whose pointer libobs hands back as the data argument of the later callbacks, and
// these forward to it until destroy deletes it. Program-specific callbacks and flags are
// registered beside the stock ones.
TVC_MODULE_FRAME("TALVO Mobile source which can interact with mobile app")
TVC_MODULE_LOCALE_EXPORTS

static void initResources()
{
    // The macro declares a global function, so this wrapper must stay outside the namespace below.
    Q_INIT_RESOURCE(mobile_source);
}

static void cleanupResources()
{
    Q_CLEANUP_RESOURCE(mobile_source);
}

namespace {

mobile_source *sourceOf(void *data)
{
    return static_cast<mobile_source *>(data);
}

} // namespace

// Tests drive the deadlines with a clock of their own; null restores the system's.
MODULE_EXPORT void talvo_mobile_set_clock(uint64_t (*clock)(void))
{
    mobile_set_clock(clock);
}

bool obs_module_load(void)
{
    std::srand(unsigned(std::time(nullptr)));
    tvc::plugin::setLogModule("main/talvo-mobile");
    initResources();
    obs_source_info info = {};
    info.id = "talvo_mobile";
    info.type = OBS_SOURCE_TYPE_INPUT;
    // Stock flags only: the program's bit 15 goes to its side table (stock 15 is sRGB).
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_AUDIO | OBS_SOURCE_ASYNC | OBS_SOURCE_DO_NOT_DUPLICATE;
    info.icon_type = static_cast<obs_icon_type>(3009);
    info.get_name = [](void *) { return tvc::plugin::text("TavloMobile.name"); };
    info.create = [](obs_data_t *settings, obs_source_t *source) -> void * { return new mobile_source(settings, source); };
    info.destroy = [](void *data) { delete sourceOf(data); };
    info.get_defaults = [](obs_data_t *settings) {
        obs_data_set_default_int(settings, "mode", 0);
        obs_data_set_default_int(settings, "output", 0);
        // A reset to defaults brings true back, which the source takes as a request to pair anew;
        // it then stores false again.
        obs_data_set_default_bool(settings, "default_trick", true);
    };
    // libobs can ask for a type's properties without an instance; data is then null and an empty
    // set is returned.
    info.get_properties = [](void *data) { return data ? sourceOf(data)->properties() : obs_properties_create(); };
    info.update = [](void *data, obs_data_t *settings) { sourceOf(data)->update(settings); };
    info.activate = [](void *) {};
    info.deactivate = [](void *) {};
    // The elapsed seconds are dropped because deadlines follow the clock set through
    // talvo_mobile_set_clock.
    info.video_tick = [](void *data, float) { sourceOf(data)->video_tick(); };
    tvc_source_ext_info extension = {};
    extension.get_private_data = [](void *data, obs_data_t *query) {
        if (data && query)
            sourceOf(data)->get_private_data(query);
    };
    extension.get_props_params = [](void *data) { return data ? sourceOf(data)->get_props_params() : nullptr; };
    extension.get_qr_image = [](void *data) -> void * { return data ? sourceOf(data)->get_qr_image() : nullptr; };
    tvc_register_source_ext(&info, &extension);
    // The flag is keyed by type id, so this string must match info.id.
    obs_ext_source_type_set_output_flags("talvo_mobile", OBS_EXT_SOURCE_NO_DEINTERLACE);
    return true;
}

void obs_module_unload(void)
{
    cleanupResources();
}
