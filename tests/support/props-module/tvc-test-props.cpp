// Test sources for the properties views and windows.
//
// "tvc_test_all_kinds": every property kind, stock and extended; "toggle" hides "toggled_row",
// the bool group's click answers true for index 1 (a rebuild).
// "tvc_test_deferring": its list defers updates.
// Stand-ins of outside sources and of the studio's plug-ins, each 320x240, registered only where
// the process has no type of that id yet (load this module after the studio's plug-ins when a
// test wants both): "dshow_input" (private settings and properties),
// "talvo_text_motion_source" (its template tabs and buttons too), "talvo_timer_source",
// "talvo_mobile" (a QR image while its "qr" setting is true), "talvo_chat_source",
// "talvo_background_template_source", "talvo_audio_visualizer_source", "talvo_bgm_source",
// "talvo_sticker_source".
// Every source counts its updates and answers the query ("get_private_data") with
// "update_count", "isQRCode", "edit_count", "updates_at_edit_end" (the update count when the
// last properties edit ended) and, for "activation_app", two entries; "talvo_mobile" adds
// "statusText", "statusImage" (its "status_image" setting), "mobile" and "resolution".

#include <obs-module.h>
#include <util/bmem.h>

#include "obs-ext-properties.h"
#include "obs-ext-camera.h"
#include "obs-ext-capture.h"

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <string>

OBS_DECLARE_MODULE()

namespace {

struct TestSource {
    obs_source_t *source = nullptr;
    std::atomic<int> updates{0};
    std::atomic<bool> qr{false};
    std::atomic<int> edits{0};
    std::atomic<int> updatesAtEditEnd{-1};
    // ---- the camera stand-in's device, picture and settings clicks
    std::atomic<bool> hasDevice{false};
    std::atomic<bool> busy{false};
    std::atomic<bool> imageReported{false};
    std::atomic<int> videoConfigClicks{0};
};

bool isId(obs_source_t *source, const char *id)
{
    const char *own = obs_source_get_id(source);
    return own && std::strcmp(own, id) == 0;
}

void answerQuery(void *data, calldata_t *cd)
{
    auto *s = static_cast<TestSource *>(data);
    auto *query = static_cast<obs_data_t *>(calldata_ptr(cd, "data"));
    if (!query)
        return;
    obs_data_set_int(query, "update_count", s->updates);
    obs_data_set_bool(query, "isQRCode", s->qr);
    obs_data_set_int(query, "edit_count", s->edits);
    obs_data_set_int(query, "updates_at_edit_end", s->updatesAtEditEnd);
    obs_data_set_int(query, "video_config_clicks", s->videoConfigClicks);
    if (isId(s->source, "talvo_mobile")) {
        // The phone's connection state, its icon taken from the setting "status_image".
        obs_data_t *settings = obs_source_get_settings(s->source);
        obs_data_set_string(query, "statusImage", obs_data_get_string(settings, "status_image"));
        obs_data_set_string(query, "statusText", "Phone connected");
        obs_data_set_string(query, "mobile", "Pixel 7");
        obs_data_set_string(query, "resolution", "1920x1080");
        obs_data_release(settings);
    }
    if (std::strcmp(obs_data_get_string(query, "method"), "activation_app") == 0) {
        obs_data_array_t *apps = obs_data_array_create();
        for (const char *name : {"Editor", "Browser"}) {
            obs_data_t *app = obs_data_create();
            obs_data_set_string(app, "name", name);
            obs_data_set_string(app, "value", (std::string("app:") + name).c_str());
            obs_data_array_push_back(apps, app);
            obs_data_release(app);
        }
        obs_data_set_array(query, "get_activation_app", apps);
        obs_data_array_release(apps);
    }
}

void qrImage(void *data, calldata_t *cd)
{
    auto *s = static_cast<TestSource *>(data);
    if (!s->qr)
        return;
    const uint32_t side = 8;
    auto *rgba = static_cast<uint8_t *>(bzalloc(side * side * 4));
    for (uint32_t i = 0; i < side * side; i++) {
        const uint8_t v = ((i / side + i % side) % 2) ? 255 : 0;
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = v;
        rgba[i * 4 + 3] = 255;
    }
    calldata_set_ptr(cd, "rgba", rgba);
    calldata_set_int(cd, "width", side);
    calldata_set_int(cd, "height", side);
}

void privateProperties(void *, calldata_t *cd)
{
    obs_properties_t *props = obs_properties_create();
    obs_properties_add_bool(props, "ck_capture", "Chroma key");
    obs_properties_add_int(props, "ck_similarity", "Similarity", 0, 1000, 1);
    calldata_set_ptr(cd, "properties", props);
}

void editStarted(void *data, calldata_t *)
{
    static_cast<TestSource *>(data)->edits++;
}

void editEnded(void *data, calldata_t *)
{
    auto *s = static_cast<TestSource *>(data);
    s->updatesAtEditEnd = s->updates.load();
}

// ---- the camera stand-in. "video_device_id" lists two cameras and one in use
// elsewhere; with a device chosen the source is 1280x720, draws its test pattern (red left half,
// blue right half) and reports its capture state and, at its first frame, its picture; the
// busy one reports capture state 3 and draws nothing.
constexpr uint32_t kCameraWidth = 1280;
constexpr uint32_t kCameraHeight = 720;

void cameraOpened(TestSource *s, obs_data_t *settings)
{
    const char *device = obs_data_get_string(settings, "video_device_id");
    s->hasDevice = device && *device;
    if (!s->hasDevice)
        return;
    obs_source_declare_image_status(s->source);
    s->busy = std::strcmp(device, "cam-busy") == 0;
    obs_source_set_capture_valid(s->source, !s->busy, s->busy ? 3 : 0);
}

void drawSolid(gs_eparam_t *color, uint32_t argb, uint32_t x, uint32_t cx, uint32_t cy)
{
    struct vec4 value;
    vec4_from_rgba(&value, argb);
    gs_effect_set_vec4(color, &value);
    gs_matrix_push();
    gs_matrix_translate3f(float(x), 0.0f, 0.0f);
    gs_draw_sprite(nullptr, 0, cx, cy);
    gs_matrix_pop();
}

void cameraRender(void *data, gs_effect_t *)
{
    auto *s = static_cast<TestSource *>(data);
    if (!s->hasDevice || s->busy)
        return;
    gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
    gs_eparam_t *color = gs_effect_get_param_by_name(solid, "color");
    while (gs_effect_loop(solid, "Solid")) {
        drawSolid(color, 0xff0000ff, 0, kCameraWidth / 2, kCameraHeight);
        drawSolid(color, 0xffff0000, kCameraWidth / 2, kCameraWidth / 2, kCameraHeight);
    }
    if (!s->imageReported.exchange(true))
        obs_source_set_image_status(s->source, true);
}

bool videoConfigClicked(obs_properties_t *, obs_property_t *, void *data, size_t idx)
{
    auto *s = static_cast<TestSource *>(data);
    if (s && idx == 0)
        s->videoConfigClicks++;
    return false;
}

void cameraProperties(obs_properties_t *props)
{
    obs_property_t *devices = obs_properties_add_list(props, "video_device_id", "Device", OBS_COMBO_TYPE_LIST,
                                                      OBS_COMBO_FORMAT_STRING);
    obs_property_list_add_string(devices, "Test Camera A", "cam-a");
    obs_property_list_add_string(devices, "Test Camera B", "cam-b");
    obs_property_list_add_string(devices, "Busy Camera", "cam-busy");
    obs_property_t *buttons = obs_properties_add_button_group(props, "button group", "Settings");
    obs_property_button_group_add_item(props, buttons, "video_config", true, false);
    obs_property_button_group_set_clicked_callback(props, buttons, videoConfigClicked);
}

void *create(obs_data_t *settings, obs_source_t *source)
{
    auto *s = new TestSource;
    s->source = source;
    s->qr = obs_data_get_bool(settings, "qr");
    // The signals the studio's sources declare beside the stock ones.
    signal_handler_t *sh = obs_source_get_signal_handler(source);
    signal_handler_add(sh, "void update_partial_property(ptr source, string name)");
    signal_handler_add(sh, "void property_update_notify(ptr source, string name)");
    signal_handler_add(sh, "void update_properties_ok_button_enable(ptr source, bool enable)");
    proc_handler_t *ph = obs_source_get_proc_handler(source);
    proc_handler_add(ph, "void get_private_data(ptr data)", answerQuery, s);
    proc_handler_add(ph, "void get_qr_image(out ptr rgba, out int width, out int height)", qrImage, s);
    proc_handler_add(ph, "void properties_edit_start()", editStarted, s);
    proc_handler_add(ph, "void properties_edit_end(bool changed)", editEnded, s);
    if (isId(source, "dshow_input")) {
        proc_handler_add(ph, "void private_properties(out ptr properties)", privateProperties, s);
        cameraOpened(s, settings);
    }
    return s;
}

void destroy(void *data)
{
    delete static_cast<TestSource *>(data);
}

void update(void *data, obs_data_t *settings)
{
    auto *s = static_cast<TestSource *>(data);
    s->updates++;
    const bool qr = obs_data_get_bool(settings, "qr");
    if (qr != s->qr) {
        s->qr = qr;
        signal_handler_t *sh = obs_source_get_signal_handler(s->source);
        calldata_t cd;
        calldata_init(&cd);
        calldata_set_string(&cd, "name", "update_qr_image");
        signal_handler_signal(sh, "update_partial_property", &cd);
        calldata_free(&cd);
    }
}

uint32_t width(void *data)
{
    return static_cast<TestSource *>(data)->hasDevice ? kCameraWidth : 320;
}

uint32_t height(void *data)
{
    return static_cast<TestSource *>(data)->hasDevice ? kCameraHeight : 240;
}

bool toggleModified(obs_properties_t *props, obs_property_t *, obs_data_t *settings)
{
    obs_property_set_visible(obs_properties_get(props, "toggled_row"), !obs_data_get_bool(settings, "toggle"));
    return true;
}

bool boolGroupClicked(obs_properties_t *, obs_property_t *, void *, int idx)
{
    return idx == 1;
}

obs_properties_t *allKindsProperties(void *)
{
    obs_properties_t *props = obs_properties_create();
    obs_property_t *toggle = obs_properties_add_bool(props, "toggle", "Toggle");
    obs_property_set_modified_callback(toggle, toggleModified);
    obs_properties_add_text(props, "toggled_row", "Hidden by toggle", OBS_TEXT_DEFAULT);
    obs_properties_add_int(props, "int", "Int", 0, 100, 1);
    obs_properties_add_int_slider(props, "int_slider", "Int slider", 0, 100, 5);
    obs_properties_add_float_slider(props, "float", "Float", 0.0, 1.0, 0.3);
    obs_properties_add_text(props, "text", "Text", OBS_TEXT_DEFAULT);
    obs_properties_add_text(props, "password", "Password", OBS_TEXT_PASSWORD);
    obs_properties_add_text(props, "multiline", "Multi-line", OBS_TEXT_MULTILINE);
    obs_property_t *limited = tvc_properties_add_text_limited(props, "limited", "Limited", 5);
    obs_property_set_placeholder(props, limited, "five at most");
    obs_properties_add_text(props, "info", "Info", OBS_TEXT_INFO);
    obs_properties_add_path(props, "path", "Path", OBS_PATH_FILE, "*.png", nullptr);
    obs_property_t *list = obs_properties_add_list(props, "list", "List", OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
    obs_property_list_add_string(list, "One", "one");
    obs_property_list_add_string(list, "Two", "two");
    obs_property_list_item_set_tips(props, list, 1, "the second");
    obs_properties_add_color(props, "color", "Colour");
    obs_properties_add_color_alpha(props, "color_alpha", "Colour with alpha");
    obs_properties_add_button(props, "button", "Button", nullptr);
    obs_properties_add_font(props, "font", "Font");
    obs_properties_add_editable_list(props, "files", "Files", OBS_EDITABLE_LIST_TYPE_FILES, nullptr, nullptr);
    tvc_properties_add_editable_list_entries(props, "apps", "Applications");
    obs_properties_add_frame_rate(props, "fps", "Frame rate");
    obs_properties_t *inner = obs_properties_create();
    obs_properties_add_bool(inner, "inner_bool", "Inner");
    obs_properties_add_group(props, "group", "Group", OBS_GROUP_CHECKABLE, inner);
    obs_property_t *radio = obs_properties_add_bool_group(props, "radio", "Radio");
    obs_property_bool_group_add_item(props, radio, "First", nullptr, true);
    obs_property_bool_group_add_item(props, radio, "Second", "rebuilds", true);
    obs_property_bool_group_add_item(props, radio, "Third", "disabled", false);
    obs_property_bool_group_set_clicked_callback(props, radio, boolGroupClicked);
    obs_property_t *flagged = obs_properties_add_bool(props, "no_label", "Spans the row");
    obs_property_set_flags(props, flagged, TVC_PROPERTY_FLAG_NO_LABEL);
    for (int kind = TVC_PROPERTY_BUTTON_GROUP; kind <= TVC_PROPERTY_AUDIO_METER; kind++) {
        const std::string name = "kind_" + std::to_string(kind);
        tvc_properties_add_kind(props, name.c_str(), name.c_str(), kind);
    }
    return props;
}

obs_properties_t *deferringProperties(void *)
{
    obs_properties_t *props = obs_properties_create();
    obs_properties_set_flags(props, OBS_PROPERTIES_DEFER_UPDATE);
    obs_properties_add_bool(props, "flag", "Flag");
    obs_properties_add_int(props, "value", "Value", 0, 100, 1);
    return props;
}

obs_properties_t *fakeProperties(void *data)
{
    auto *s = static_cast<TestSource *>(data);
    obs_properties_t *props = obs_properties_create();
    obs_properties_add_text(props, "text", "Text", OBS_TEXT_DEFAULT);
    obs_properties_add_int(props, "value", "Value", 0, 100, 1);
    if (s && isId(s->source, "talvo_mobile"))
        obs_properties_add_bool(props, "qr", "Show QR code");
    // The text motion's template tabs and the chosen template, as its plug-in lists them.
    if (s && isId(s->source, "talvo_text_motion_source")) {
        tvc_properties_add_kind(props, "template-tab", "Templates", TVC_PROPERTY_TM_TEMPLATE_LIST);
        tvc_properties_add_kind(props, "template-id", "Template", TVC_PROPERTY_TM_TEMPLATE_BUTTONS);
    }
    return props;
}

// The camera's lists also without a source: the snapshot dialog asks the type for its devices.
obs_properties_t *cameraSourceProperties(void *data)
{
    obs_properties_t *props = fakeProperties(data);
    obs_property_t *res =
        obs_properties_add_list(props, "resolution", "Resolution", OBS_COMBO_TYPE_EDITABLE, OBS_COMBO_FORMAT_STRING);
    obs_property_list_add_string(res, "1280x720", "1280x720");
    obs_property_list_add_string(res, "640x480", "640x480");
    cameraProperties(props);
    return props;
}

obs_source_info sourceInfo(const char *id, obs_properties_t *(*properties)(void *))
{
    obs_source_info info{};
    info.id = id;
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_VIDEO;
    info.get_name = [](void *) { return "TVC test source"; };
    info.create = create;
    info.destroy = destroy;
    info.update = update;
    info.get_width = width;
    info.get_height = height;
    info.get_properties = properties;
    return info;
}

} // namespace

bool obs_module_load(void)
{
    obs_source_info all = sourceInfo("tvc_test_all_kinds", allKindsProperties);
    obs_register_source(&all);
    // Without video its updates are not deferred to the next frame: each reaches it at once.
    obs_source_info deferring = sourceInfo("tvc_test_deferring", deferringProperties);
    deferring.output_flags = 0;
    obs_register_source(&deferring);
    for (const char *id : {"dshow_input", "talvo_text_motion_source", "talvo_timer_source", "talvo_mobile",
                           "talvo_chat_source", "talvo_background_template_source", "talvo_audio_visualizer_source",
                           "talvo_bgm_source", "talvo_sticker_source"}) {
        // A type the process has already (the studio's own plug-in of that id) keeps it.
        if (obs_source_get_display_name(id))
            continue;
        const bool camera = std::strcmp(id, "dshow_input") == 0;
        obs_source_info info = sourceInfo(id, camera ? cameraSourceProperties : fakeProperties);
        if (camera) {
            // Draws with its own effect.
            info.output_flags |= OBS_SOURCE_CUSTOM_DRAW;
            info.video_render = cameraRender;
        }
        obs_register_source(&info);
    }
    return true;
}
