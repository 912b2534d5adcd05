// The module of the timer source talvo_timer_source.
#include "timer-source.h"

#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <obs.hpp>

TVC_MODULE_FRAME("TALVO timer source which can play GIF animations")
TVC_MODULE_LOCALE_EXPORTS

namespace {

// The cast is unchecked and holds because create returns a timer_source pointer; null stays null.
timer_source *timerOf(void *data)
{
    return static_cast<timer_source *>(data);
}

// Defaults count only for keys without a value of their own. The key spellings are part of the
// saved settings, so renaming one would lose what users have stored under it.
void defaults(obs_data_t *settings)
{
    obs_data_set_default_int(settings, "template_list", 0);
    obs_data_set_default_int(settings, "tab", 0);
    obs_data_set_default_int(settings, "timer_type", 0);
    obs_data_set_default_string(settings, "text_current", tvc::plugin::text("timer.current.type.text"));
    obs_data_set_default_string(settings, "text_stream", tvc::plugin::text("timer.stream.type.text"));
    obs_data_set_default_string(settings, "text_start", tvc::plugin::text("timer.timer.type.text.start"));
    obs_data_set_default_string(settings, "text_stop", tvc::plugin::text("timer.timer.type.text.stop"));
    obs_data_set_default_string(settings, "text_stopwatch", tvc::plugin::text("timer.stopwatch.type.text"));
    obs_data_set_default_string(settings, "listen_list", "");
    obs_data_set_default_bool(settings, "listen_list_btn", false);
    obs_data_set_default_int(settings, "checkbox_hour", 0);
    obs_data_set_default_int(settings, "checkbox_minute", 1);
    obs_data_set_default_int(settings, "checkbox_second", 0);
    // The settings take their own reference to the object, so the automatic release drops just the
    // one held here.
    OBSDataAutoRelease font = timer_default_font();
    obs_data_set_default_obj(settings, "font_famliy", font);
    obs_data_set_default_int(settings, "font_color", 0xFFFFFFFF);
    OBSDataAutoRelease background = timer_default_background();
    obs_data_set_default_obj(settings, "bg_color", background);
    obs_data_set_default_int(settings, "list_corlors", 2);
    obs_data_set_default_int(settings, "list_corlors_4", 1);
    obs_data_set_default_int(settings, "opacity_bar", 100);
    obs_data_set_default_bool(settings, "need_force_set_data", true);
}

} // namespace

bool obs_module_load(void)
{
    tvc::plugin::setLogModule("TALVOTimer");
    obs_source_info info = {};
    info.id = "talvo_timer_source";
    info.type = OBS_SOURCE_TYPE_INPUT;
    // Custom drawing means that libobs starts no effect for this source; videoRender has to run
    // its own, which is why the effect argument is ignored below.
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_AUDIO | OBS_SOURCE_CUSTOM_DRAW;
    info.icon_type = static_cast<obs_icon_type>(3011);
    // The lambdas capture nothing and so convert to the plain function pointers of the record;
    // each instance's state travels through data.
    info.get_name = [](void *) { return tvc::plugin::text("timer.source.name"); };
    info.create = [](obs_data_t *settings, obs_source_t *source) -> void * { return new timer_source(settings, source); };
    info.destroy = [](void *data) {
        timer_source *self = timerOf(data);
        // Runs at once on the calling thread, before the deletion is queued, because libobs takes
        // the source apart after this callback while the object lives on until its thread reaches
        // the deletion.
        self->destroy();
        // Queued work may still wait on the object's thread: the object goes there.
        self->deleteLater();
    };
    info.get_width = [](void *data) { return timerOf(data)->width(); };
    info.get_height = [](void *data) { return timerOf(data)->height(); };
    info.get_defaults = defaults;
    // Without an instance the caller gets an empty set of properties rather than null.
    info.get_properties = [](void *data) { return data ? timerOf(data)->properties() : obs_properties_create(); };
    // libobs runs a video source's update on its graphics thread; the timer's work is on its own.
    info.update = [](void *data, obs_data_t *) {
        timer_source *self = timerOf(data);
        // Only the object pointer goes into the queued work. The settings pointer is left behind,
        // as it is libobs's and the work may run after this callback has returned.
        self->queue([self]() { self->onUpdate(); });
    };
    info.video_tick = [](void *data, float) { timerOf(data)->videoTick(); };
    info.video_render = [](void *data, gs_effect_t *) { timerOf(data)->videoRender(); };
    tvc_source_ext_info extension = {};
    // Null data counts as a command not handled and gives false; otherwise the timer's own result
    // is passed on.
    extension.set_private_data = [](void *data, obs_data_t *command) { return data && timerOf(data)->setPrivateData(command); };
    // With null data the query is left as it came.
    extension.get_private_data = [](void *data, obs_data_t *query) {
        if (data)
            timerOf(data)->getPrivateData(query);
    };
    extension.properties_edit_start = [](void *data) { timerOf(data)->propertiesEditStart(); };
    extension.properties_edit_end = [](void *data, void *, bool accepted) { timerOf(data)->propertiesEditEnd(accepted); };
    tvc_register_source_ext(&info, &extension);
    return true;
}
