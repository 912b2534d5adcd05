// A plug-in of the tests on the module frame: "tvc_frame_test_source" fills five slots and counts
// the notifications it receives; "tvc_frame_bare_source" fills none; "tvc_frame_callback_source"
// (with type data) and "tvc_frame_test_transition" fill the stock interaction, audio, child and
// transition callbacks and count their calls.
#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <atomic>

TVC_MODULE_FRAME("tvc-frame-test")
TVC_MODULE_NAME_EXPORT
TVC_MODULE_LOCALE_EXPORTS

namespace {

// State of one tvc_frame_test_source: create allocates it, libobs hands it back as the data
// pointer of each callback, and destroy deletes it.
struct FrameTest {
    // Borrowed, no reference is taken; onNotify compares it with the source named in the signal.
    obs_source_t *source = nullptr;
    // Changed only by the set_value command. It starts at 0, which mediaIsUpdateDone reports as
    // not done.
    long long value = 0;
    std::atomic<int> created{0};
    std::atomic<int> tests{0};
};

// Counts a notification only if both the message and the source match, so other messages sent over
// the same signal leave the counter alone.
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
    // Connected before create returns, since the created notification is sent once and a later
    // connection would miss it.
    signal_handler_connect(obs_source_get_signal_handler(source), "source_notify", onNotify, self);
    return self;
}

void destroy(void *data)
{
    auto *self = static_cast<FrameTest *>(data);
    // A connection is found by callback and param together, so both must equal those given in
    // create. It has to go before the delete, or the handler would keep a dangling pointer.
    signal_handler_disconnect(obs_source_get_signal_handler(self->source), "source_notify", onNotify, self);
    delete self;
}

// Returns true only for set_value; any other method leaves the value as it was. A missing "value"
// key reads as 0 and is stored as such.
bool setPrivateData(void *data, obs_data_t *command)
{
    auto *self = static_cast<FrameTest *>(data);
    if (strcmp(obs_data_get_string(command, "method"), "set_value") != 0)
        return false;
    self->value = obs_data_get_int(command, "value");
    return true;
}

// Writes its answer into the query object itself. An unknown method adds no key, which is how a
// caller can tell it was not understood.
void getPrivateData(void *data, obs_data_t *query)
{
    auto *self = static_cast<FrameTest *>(data);
    const char *method = obs_data_get_string(query, "method");
    // set_value is answered too, so one object can serve as command and then as query: value 5
    // goes in, and "stored" 5 comes back beside it.
    if (strcmp(method, "set_value") == 0 || strcmp(method, "get_value") == 0)
        obs_data_set_int(query, "stored", self->value);
    else if (strcmp(method, "counts") == 0) {
        obs_data_set_int(query, "created", self->created);
        obs_data_set_int(query, "tests", self->tests);
    }
}

// Lets a test switch the answer through set_value: false at the initial 0, true after 5.
bool mediaIsUpdateDone(void *data)
{
    return static_cast<FrameTest *>(data)->value > 0;
}

void customTest(void *data)
{
    ++static_cast<FrameTest *>(data)->tests;
}

// The new object's only reference passes to the caller, who has to release it.
obs_data_t *propsParams(void *data)
{
    obs_data_t *summary = obs_data_create();
    obs_data_set_int(summary, "value", static_cast<FrameTest *>(data)->value);
    return summary;
}

// ---- stock callbacks through the extended registration
const char kTypeData[] = "frame-type-data";
// Global because free_type_data belongs to the type and receives no source instance to count in.
std::atomic<int> g_typeDataFreed{0};

// Instance state shared by the callback source and the test transition; both types use
// createCallbacks and destroyCallbacks.
struct Callbacks {
    obs_source_t *source = nullptr;
    // Owned: the reference from creation is held until destroyCallbacks releases it.
    obs_source_t *child = nullptr;
    std::atomic<int> clicks{0}, moves{0}, wheels{0}, focus{0}, keys{0}, audio{0}, transitions{0};
    std::atomic<long long> lastKey{0};
};

void *createCallbacks(obs_data_t *, obs_source_t *source)
{
    auto *self = new Callbacks;
    self->source = source;
    // A private source stays out of libobs's list of public ones, so the child is reached only
    // through enumChild.
    self->child = obs_source_create_private("tvc_frame_bare_source", "frame child", nullptr);
    return self;
}

void destroyCallbacks(void *data)
{
    auto *self = static_cast<Callbacks *>(data);
    // Null is accepted here, so a child that could not be created needs no check.
    obs_source_release(self->child);
    delete self;
}

// Ignores the query's method and writes every counter each time, so a caller may read whichever
// key it wants.
void countsOf(void *data, obs_data_t *query)
{
    auto *self = static_cast<Callbacks *>(data);
    // Holds pointers because a std::atomic cannot be copied; each value is loaded when it is
    // written out.
    const std::pair<const char *, const std::atomic<int> *> counts[] = {
        {"clicks", &self->clicks}, {"moves", &self->moves}, {"wheels", &self->wheels},          {"focus", &self->focus},
        {"keys", &self->keys},     {"audio", &self->audio}, {"transitions", &self->transitions}};
    for (const auto &[key, count] : counts)
        obs_data_set_int(query, key, count->load());
    obs_data_set_int(query, "last_key", self->lastKey);
    obs_data_set_int(query, "type_data_freed", g_typeDataFreed);
}

// Serves both the active and the full enumeration, so the two report the same single child.
void enumChild(void *data, obs_source_enum_proc_t callback, void *param)
{
    auto *self = static_cast<Callbacks *>(data);
    if (self->child)
        callback(self->source, self->child, param);
}

bool renderAudio(void *data, uint64_t *ts_out, obs_source_audio_mix *, uint32_t, size_t, size_t)
{
    ++static_cast<Callbacks *>(data)->audio;
    *ts_out = 0;
    // False tells libobs that no audio is ready, so the untouched mix is not used; the call has
    // been counted by then.
    return false;
}

// Builds the record shared by three registrations. It is returned by value, so the caller can
// change fields before registering, as the transition does. The lambdas capture nothing and
// therefore convert to plain function pointers.
obs_source_info callbackInfo(const char *id, obs_source_type type)
{
    obs_source_info info = {};
    info.id = id;
    info.type = type;
    // Composite: libobs asks it for its audio (a composite source is never a plain audio one).
    info.output_flags = OBS_SOURCE_INTERACTION | OBS_SOURCE_COMPOSITE;
    info.get_name = [](void *) { return tvc::plugin::text("FrameTest.Missing"); };
    info.create = createCallbacks;
    info.destroy = destroyCallbacks;
    info.type_data = const_cast<char *>(kTypeData);
    // Compares addresses, not text: only the very pointer that was registered counts as freed.
    info.free_type_data = [](void *typeData) {
        if (typeData == kTypeData)
            ++g_typeDataFreed;
    };
    // Puts the type data's text into the defaults, so a test can see that the right pointer
    // arrived.
    info.get_defaults2 = [](void *typeData, obs_data_t *settings) {
        obs_data_set_default_string(settings, "type_data", static_cast<const char *>(typeData));
    };
    // Uses the type data as the property's name, so looking up "frame-type-data" succeeds only if
    // it was passed through.
    info.get_properties2 = [](void *, void *typeData) {
        obs_properties_t *props = obs_properties_create();
        obs_properties_add_text(props, static_cast<const char *>(typeData), "type data", OBS_TEXT_DEFAULT);
        return props;
    };
    // The mouse-up flag is ignored, so a press and its release count as 2.
    info.mouse_click = [](void *data, const obs_mouse_event *, int32_t, bool, uint32_t) {
        ++static_cast<Callbacks *>(data)->clicks;
    };
    info.mouse_move = [](void *data, const obs_mouse_event *, bool) { ++static_cast<Callbacks *>(data)->moves; };
    info.mouse_wheel = [](void *data, const obs_mouse_event *, int, int) { ++static_cast<Callbacks *>(data)->wheels; };
    info.focus = [](void *data, bool) { ++static_cast<Callbacks *>(data)->focus; };
    info.key_click = [](void *data, const obs_key_event *event, bool) {
        auto *self = static_cast<Callbacks *>(data);
        self->lastKey = event->native_vkey;
        ++self->keys;
    };
    info.enum_active_sources = enumChild;
    info.enum_all_sources = enumChild;
    info.audio_render = renderAudio;
    return info;
}

// libobs takes null data for a failed create, so the source pointer stands in as data. Nothing is
// allocated, and destroyBare has nothing to free.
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
    // Zeroed first, so the slots not set below stay null.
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

    tvc_source_ext_info counting = {};
    counting.get_private_data = countsOf;
    obs_source_info callbacks = callbackInfo("tvc_frame_callback_source", OBS_SOURCE_TYPE_INPUT);
    tvc_register_source_ext(&callbacks, &counting);

    obs_source_info transition = callbackInfo("tvc_frame_test_transition", OBS_SOURCE_TYPE_TRANSITION);
    transition.output_flags = OBS_SOURCE_VIDEO;
    // Without type data or a free callback, the transition never adds to g_typeDataFreed.
    transition.type_data = nullptr;
    transition.free_type_data = nullptr;
    transition.video_render = [](void *, gs_effect_t *) {};
    transition.transition_start = [](void *data) { ++static_cast<Callbacks *>(data)->transitions; };
    tvc_register_source_ext(&transition, &counting);

    // An id libobs already has: refused, and its type data is freed all the same.
    obs_source_info refused = callbackInfo("scene", OBS_SOURCE_TYPE_INPUT);
    // This refusal accounts for the 1 that tests read as "type_data_freed". Its result is not
    // checked, and loading still succeeds.
    tvc_register_source_ext(&refused, nullptr);
    return true;
}
