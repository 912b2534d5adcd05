// The module of the camera and capture-card source dshow_input_obs.
#include "ConfigDialogs.h"
#include "obs-ext-camera-keys.h"
#include "DShowInput.h"
#include "dshow-properties.h"
#include "dshow-settings.h"

#include "DShowLog.h"
#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <exception>

using dshowinput::DShowInput;

TVC_MODULE_FRAME("Windows DirectShow source/encoder")
TVC_MODULE_LOCALE_EXPORTS

namespace {

DShowInput *Input(void *data)
{
    return static_cast<DShowInput *>(data);
}

// libobs calls this through a C function pointer, so a std::exception from the constructor is
// turned into a log line and a null instance here.
void *CreateSource(obs_data_t *settings, obs_source_t *source)
{
    // Set before the DShowInput exists, so that a status its constructor reports is not
    // overwritten by these starting values.
    obs_source_set_capture_valid(source, true, 0);
    obs_source_set_image_status(source, false);
    try {
        auto *input = new DShowInput(source, settings);
        // Registered only once construction has succeeded, so the handler never holds a pointer to
        // a half-built object. The captureless lambda gets the instance back through its data
        // argument.
        proc_handler_add(
            obs_source_get_proc_handler(source), "void activate(bool active)",
            [](void *data, calldata_t *cd) { Input(data)->SetActiveState(calldata_bool(cd, "active")); }, input);
        return input;
    } catch (const std::exception &e) {
        plog(LOG_WARNING, "[obs_camera: '%s' %p] [device: %s] Could not create device '%s': %s",
             obs_source_get_name(source), static_cast<void *>(source), "notReady", obs_source_get_name(source),
             e.what());
        return nullptr;
    }
}

// Defaults apply only to keys without a stored value, so changing one also changes existing
// sources whose user never set that key.
void GetDefaults(obs_data_t *settings)
{
    obs_data_set_default_bool(settings, TVC_CAMERA_ACTIVE, true);
    obs_data_set_default_int(settings, TVC_CAMERA_RES_TYPE, 0);
    obs_data_set_default_int(settings, TVC_CAMERA_FRAME_INTERVAL, -1);
    obs_data_set_default_int(settings, TVC_CAMERA_VIDEO_FORMAT, 0);
    obs_data_set_default_string(settings, TVC_CAMERA_COLOR_SPACE, "default");
    obs_data_set_default_string(settings, TVC_CAMERA_COLOR_RANGE, "default");
    obs_data_set_default_bool(settings, TVC_CAMERA_AUTOROTATION, true);
    obs_data_set_default_int(settings, TVC_CAMERA_AUDIO_OUTPUT_MODE, 0);
}

} // namespace

// The log callback and the dialog presenter go in before the source type is registered, so both
// are in place when the first source is created. obs_module_unload has to take both out again.
bool obs_module_load(void)
{
    DShow::SetLogCallback(dshowinput::ForwardLibraryLog, nullptr);
    dshowinput::InstallDialogPresenter();

    static obs_source_info info = {};
    info.id = "dshow_input_obs";
    info.type = OBS_SOURCE_TYPE_INPUT;
    // As an asynchronous source it hands timestamped frames to libobs instead of drawing them
    // itself. Duplicating a scene shares the source rather than making a second one for the same
    // device.
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_AUDIO | OBS_SOURCE_ASYNC | OBS_SOURCE_DO_NOT_DUPLICATE;
    info.icon_type = obs_icon_type(3012);
    info.get_name = [](void *) { return tvc::plugin::text("VideoCaptureDevice"); };
    info.create = CreateSource;
    info.destroy = [](void *data) { delete Input(data); };
    info.update = [](void *data, obs_data_t *settings) { Input(data)->Update(settings); };
    info.show = [](void *data) { Input(data)->Show(); };
    info.hide = [](void *data) { Input(data)->Hide(); };
    // The tick comes from libobs's video loop rather than from the device, so the stall check
    // still runs when no samples arrive.
    info.video_tick = [](void *data, float) { Input(data)->CheckFrameStall(); };
    info.get_defaults = GetDefaults;
    info.get_properties = [](void *data) { return dshowinput::GetProperties(Input(data)); };

    tvc_source_ext_info ext = {};
    // The extended callbacks accept a null instance: commands answer false, the test does nothing
    // and the parameters are null.
    ext.set_private_data = [](void *data, obs_data_t *command) {
        return data ? Input(data)->SetPrivateData(command) : false;
    };
    ext.custom_test = [](void *data) {
        if (data)
            Input(data)->CustomTest();
    };
    ext.get_props_params = [](void *data) -> obs_data_t * { return data ? Input(data)->GetPropsParams() : nullptr; };
    return tvc_register_source_ext(&info, &ext);
}

// The capture library outlives the module (its device watch thread lives for the process), so
// it must not keep pointers into the unloaded module.
void obs_module_unload(void)
{
    DShow::SetDialogPresenter(nullptr);
    DShow::SetLogCallback(nullptr, nullptr);
}
