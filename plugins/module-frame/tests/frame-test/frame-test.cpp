// A plug-in of the tests on the module frame: "tvc_frame_test_source" fills five slots and counts
// the notifications it receives; "tvc_frame_bare_source" fills none.
#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <atomic>

TVC_MODULE_FRAME("tvc-frame-test")
TVC_MODULE_NAME_EXPORT
TVC_MODULE_LOCALE_EXPORTS

namespace {

struct FrameTest {
    obs_source_t *source = nullptr;
    long long value = 0;
    std::atomic<int> created{0};
    std::atomic<int> tests{0};
};

void onNotify(void *param, calldata_t *cd)
{
    auto *self = static_cast<FrameTest *>(param);
    if (calldata_int(cd, "message") == TVC_SOURCE_NOTIFY_CREATED && calldata_ptr(cd, "source") == self->source)
        ++self->created;
}

void *create(obs_data_t *, obs_source_t *source)
{
    auto *self = new FrameTest;
    self->source = source;
    signal_handler_connect(obs_source_get_signal_handler(source), "source_notify", onNotify, self);
    return self;
}

void destroy(void *data)
{
    auto *self = static_cast<FrameTest *>(data);
    signal_handler_disconnect(obs_source_get_signal_handler(self->source), "source_notify", onNotify, self);
    delete self;
}

bool setPrivateData(void *data, obs_data_t *command)
{
    auto *self = static_cast<FrameTest *>(data);
    if (strcmp(obs_data_get_string(command, "method"), "set_value") != 0)
        return false;
    self->value = obs_data_get_int(command, "value");
    return true;
}

void getPrivateData(void *data, obs_data_t *query)
{
    auto *self = static_cast<FrameTest *>(data);
    const char *method = obs_data_get_string(query, "method");
    if (strcmp(method, "set_value") == 0 || strcmp(method, "get_value") == 0)
        obs_data_set_int(query, "stored", self->value);
    else if (strcmp(method, "counts") == 0) {
        obs_data_set_int(query, "created", self->created);
        obs_data_set_int(query, "tests", self->tests);
    }
}

bool mediaIsUpdateDone(void *data)
{
    return static_cast<FrameTest *>(data)->value > 0;
}

void customTest(void *data)
{
    ++static_cast<FrameTest *>(data)->tests;
}

obs_data_t *propsParams(void *data)
{
    obs_data_t *summary = obs_data_create();
    obs_data_set_int(summary, "value", static_cast<FrameTest *>(data)->value);
    return summary;
}

void *createBare(obs_data_t *, obs_source_t *source)
{
    return source;
}

void destroyBare(void *) {}

} // namespace

bool obs_module_load(void)
{
    obs_source_info info = {};
    info.id = "tvc_frame_test_source";
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = 0;
    info.get_name = [](void *) { return tvc::plugin::text("FrameTest.Name"); };
    info.create = create;
    info.destroy = destroy;
    info.icon_type = static_cast<obs_icon_type>(3005);
    tvc_source_ext_info ext = {};
    ext.media_is_update_done = mediaIsUpdateDone;
    ext.set_private_data = setPrivateData;
    ext.get_private_data = getPrivateData;
    ext.custom_test = customTest;
    ext.get_props_params = propsParams;
    tvc_register_source_ext(&info, &ext);

    obs_source_info bare = {};
    bare.id = "tvc_frame_bare_source";
    bare.type = OBS_SOURCE_TYPE_INPUT;
    bare.get_name = [](void *) { return tvc::plugin::text("FrameTest.Missing"); };
    bare.create = createBare;
    bare.destroy = destroyBare;
    tvc_register_source_ext(&bare, nullptr);
    return true;
}
