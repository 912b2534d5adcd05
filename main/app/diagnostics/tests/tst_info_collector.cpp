/*
 * Checks the trace blocks that TVCInfoCollector writes to the log against real libobs objects. The
 * tests register small source, filter, encoder and output types, build scenes and devices from
 * them, and have logBlock() capture one block and parse its JSON back. Expected keys are rebuilt
 * from name, id and address, so an entry is tied to one particular object. libobs is started once
 * for all tests and its lists are global: each test has to let go of its objects, and cleanup()
 * waits until they are really gone.
 */
#include "ObsTestVideo.h"
#include "TestEnvironment.h"

#include "LogCapture.h"
#include "TVCInfoCollector.h"

#include <QGuiApplication>
#include <QtTest>
#include <qpa/qplatformnativeinterface.h>

#include <nlohmann/json.hpp>

#include <obs-nix-platform.h>
#include <obs.hpp>

#include <cinttypes>
#include <cstdio>

using Json = nlohmann::ordered_json;
using tvc::test::LogCapture;

namespace {

// The log module whose lines logBlock() reads; lines of other modules do not disturb its count of
// three.
constexpr char kModule[] = "main/info-collector";
constexpr char kRule[] = "------------------------------------------------";

// Test types: a video-less source, an audio source, a filter, an encoder pair and an output.
void *createData(obs_data_t *, obs_source_t *source)
{
    // Any non-null pointer would do as the instance data, because none of the callbacks here looks
    // at it. It is the source itself, so destroyData has nothing to free.
    return source;
}
void destroyData(void *) {}
void render(void *, gs_effect_t *) {}
uint32_t size(void *)
{
    return 16;
}
const char *plainName(void *)
{
    return "Plain";
}
void *createEncoder(obs_data_t *, obs_encoder_t *encoder)
{
    return encoder;
}
// Encoding and starting both report failure; the tests describe encoders and outputs but do not
// run them.
bool encode(void *, struct encoder_frame *, struct encoder_packet *, bool *)
{
    return false;
}
void *createOutput(obs_data_t *, obs_output_t *output)
{
    return output;
}
bool startOutput(void *)
{
    return false;
}
void stopOutput(void *, uint64_t) {}
void encodedPacket(void *, struct encoder_packet *) {}
size_t frameSize(void *)
{
    return 1024;
}

// Needs a started libobs. Each later type starts as a copy of an earlier one and changes what
// differs, so a change to the first struct reaches the copies as well.
void registerTypes()
{
    struct obs_source_info plain = {};
    plain.id = "tvc_test_plain";
    plain.type = OBS_SOURCE_TYPE_INPUT;
    plain.get_name = plainName;
    plain.create = createData;
    plain.destroy = destroyData;
    plain.output_flags = OBS_SOURCE_VIDEO;
    plain.video_render = render;
    plain.get_width = size;
    plain.get_height = size;
    obs_register_source(&plain);

    struct obs_source_info audio = plain;
    audio.id = "tvc_test_audio";
    // An audio source has no picture, so the video callbacks inherited from the copy are cleared
    // along with the flag.
    audio.output_flags = OBS_SOURCE_AUDIO;
    audio.video_render = nullptr;
    audio.get_width = nullptr;
    audio.get_height = nullptr;
    obs_register_source(&audio);

    // A stand-in under the microphone capture id, whose module these tests do not load.
    struct obs_source_info mic = audio;
    mic.id = "pulse_input_capture";
    obs_register_source(&mic);

    struct obs_source_info filter = plain;
    filter.id = "tvc_test_filter";
    filter.type = OBS_SOURCE_TYPE_FILTER;
    obs_register_source(&filter);

    struct obs_source_info rnnoise = filter;
    // The id decides here: the collector derives the RNNoise state from filters of this type,
    // whatever their name.
    rnnoise.id = "noise_suppress_filter_rnnoise";
    rnnoise.output_flags = OBS_SOURCE_AUDIO;
    rnnoise.video_render = nullptr;
    rnnoise.get_width = nullptr;
    rnnoise.get_height = nullptr;
    obs_register_source(&rnnoise);

    struct obs_encoder_info video = {};
    video.id = "tvc_test_video_encoder";
    video.type = OBS_ENCODER_VIDEO;
    video.codec = "h264";
    video.get_name = plainName;
    video.create = createEncoder;
    video.destroy = destroyData;
    video.encode = encode;
    obs_register_encoder(&video);
    struct obs_encoder_info audioEncoder = video;
    audioEncoder.id = "tvc_test_audio_encoder";
    audioEncoder.type = OBS_ENCODER_AUDIO;
    audioEncoder.codec = "aac";
    // libobs does not register an audio encoder without a frame size callback.
    audioEncoder.get_frame_size = frameSize;
    obs_register_encoder(&audioEncoder);

    struct obs_output_info output = {};
    output.id = "tvc_test_output";
    // The encoded flag is what lets the output take encoders, which encodersOfTheOutput attaches
    // later.
    output.flags = OBS_OUTPUT_AV | OBS_OUTPUT_ENCODED;
    output.get_name = plainName;
    output.create = createOutput;
    output.destroy = destroyData;
    output.start = startOutput;
    output.stop = stopOutput;
    output.encoded_packet = encodedPacket;
    obs_register_output(&output);
}

// Sixteen upper-case hex digits, padded with zeros: 0x55AB becomes 00000000000055AB. The
// collector's keys are compared as whole strings, so the width and the letter case matter.
std::string address(const void *object)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%016" PRIXPTR, reinterpret_cast<uintptr_t>(object));
    return buf;
}

// The key of a source inside a scene or in the device list. It has no space after the opening
// bracket, unlike filterKey(), and the two must not be merged.
std::string itemKey(obs_source_t *source)
{
    return std::string(obs_source_get_name(source)) + " (" + obs_source_get_id(source) + " : " + address(source) +
           " )";
}

std::string filterKey(obs_source_t *filter)
{
    return std::string(obs_source_get_name(filter)) + " ( " + obs_source_get_id(filter) + " : " + address(filter) +
           " )";
}

// Lists the keys in the order in which they stand in the log, which ordered_json preserves, so
// comparing the list checks the order too.
std::vector<std::string> keys(const Json &object)
{
    std::vector<std::string> list;
    for (auto it = object.begin(); it != object.end(); ++it)
        list.push_back(it.key());
    return list;
}

// Settings come back in libobs's order of keys: compared without order.
nlohmann::json unordered(const Json &json)
{
    // The round trip through text turns the ordered type into plain nlohmann::json, which sorts
    // its keys. Arrays keep their order, so the order of filters is still compared.
    return nlohmann::json::parse(json.dump());
}

// {key: value}
Json member(const std::string &key, Json value)
{
    Json object = Json::object();
    object[key] = std::move(value);
    return object;
}

// What a filter without settings shows. A source without settings shows an empty object under
// "props" instead.
const Json kDefaultFilter = member("props", "default value");

// Null JSON creates the source with its defaults. The caller receives the owning reference:
// dropping the result destroys the source unless something else, such as a scene, holds it.
OBSSourceAutoRelease makeSource(const char *id, const char *name, const char *settingsJson = nullptr)
{
    OBSDataAutoRelease settings = settingsJson ? obs_data_create_from_json(settingsJson) : nullptr;
    return obs_source_create(id, name, settings, nullptr);
}

OBSSourceAutoRelease addFilter(obs_source_t *source, const char *id, const char *name,
                               const char *settingsJson = nullptr)
{
    OBSSourceAutoRelease filter = makeSource(id, name, settingsJson);
    // The source takes its own reference to the filter, so the returned handle may go first. Tests
    // keep it to build the filter's key from its address.
    obs_source_filter_add(source, filter);
    return filter;
}

// One logged block, taken apart. A default-made one, with no title and a null root, means that the
// log did not have the expected form.
struct Block {
    std::string title;
    std::string field; // "TraceMsg"
    Json root;
    bool framed = false; // rule line before and after
};

// Logs one block and reads it back.
Block logBlock(const std::string &title, obs_output_t *output = nullptr)
{
    // The capture has to exist before the call, since it supplies the lines read below.
    LogCapture capture;
    TVCInfoCollector::logMsg(title, OBSOutput(output));
    Block block;
    const auto lines = capture.lines(kModule);
    // Exactly a rule, the message and a rule. Anything else returns an empty block, and the
    // caller's comparisons then fail.
    if (lines.size() != 3)
        return block;
    block.framed = lines[0].message == kRule && lines[2].message == kRule;
    const std::string &message = lines[1].message;
    const std::string head = "[TRACE-MSG] ";
    // For "[TRACE-MSG] Init App Msg: {...}" the head is 12 long and the split is at 20, so the
    // title is the 8 characters from 12, and the JSON starts at 20 + 6 = 26.
    const size_t split = message.find(" Msg: ");
    if (message.rfind(head, 0) != 0 || split == std::string::npos)
        return block;
    block.title = message.substr(head.size(), split - head.size());
    // Parsing without exceptions: broken JSON gives a discarded value, which matches no expected
    // object.
    block.root = Json::parse(message.substr(split + 6), nullptr, false);
    for (const auto &field : lines[1].fields)
        if (field.first == "TraceMsg")
            block.field = field.second;
    return block;
}

} // namespace

namespace QTest {
// Lets a failed QCOMPARE print the JSON. Qt Test frees the text with delete[], hence qstrdup and
// not strdup.
template<> char *toString(const Json &json)
{
    return qstrdup(json.dump().c_str());
}
template<> char *toString(const nlohmann::json &json)
{
    return qstrdup(json.dump().c_str());
}
template<> char *toString(const std::vector<std::string> &list)
{
    return toString(Json(list));
}
} // namespace QTest

// The tests share one libobs, and several expect "scenes[0]" or exactly one audio device, so an
// object left over from one test breaks the next.
class TestInfoCollector : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The platform and its display must be set before obs_startup(), which uses them. The
        // display is the connection Qt already has open, so the program needs a platform plug-in
        // that provides one.
        obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
        obs_set_nix_platform_display(
            QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("display"));
        QVERIFY(obs_startup("en-US", nullptr, nullptr));
        registerTypes();
    }
    void cleanupTestCase() { tvc::test::shutdownObs(); }
    // Released sources leave libobs's lists only once its destroy queue has run.
    void cleanup() { obs_wait_for_destroy_queue(); }

    // Must run first: the first block of the process.
    void firstBlockIsInitAppAndEmptyCollection()
    {
        // The passed title is replaced by "Init App" in both the message and the field, as this is
        // the process's first block.
        const Block first = logBlock("Start Streaming");
        QVERIFY(first.framed);
        QCOMPARE(first.title, std::string("Init App"));
        QCOMPARE(first.field, std::string("Init App"));
        QCOMPARE(first.root, Json::parse(R"({"scenes[0]": {}})"));

        // From the second block on, the given title is used, and an empty collection still has its
        // "scenes[0]" member.
        const Block second = logBlock("Stop Streaming");
        QCOMPARE(second.title, std::string("Stop Streaming"));
        QCOMPARE(second.field, std::string("Stop Streaming"));
        QCOMPARE(second.root, Json::parse(R"({"scenes[0]": {}})"));
    }

    void scenesAndTheirKeys()
    {
        // A has a setting of its own and B has none, to show both forms of "props".
        OBSSourceAutoRelease a = makeSource("tvc_test_plain", "A", R"({"width": 7})");
        OBSSourceAutoRelease b = makeSource("tvc_test_plain", "B");
        OBSSourceAutoRelease c = makeSource("tvc_test_plain", "C");

        OBSSceneAutoRelease first = obs_scene_create("First");
        obs_scene_add(first, a);
        obs_scene_add(first, b);
        OBSSourceAutoRelease sceneFilter = addFilter(obs_scene_get_source(first), "tvc_test_filter", "Sharp");
        // Two items of one source share one entry, and the count says so.
        OBSSceneAutoRelease twice = obs_scene_create("Twice");
        obs_scene_add(twice, a);
        obs_scene_add(twice, a);
        OBSSceneAutoRelease grouped = obs_scene_create("Grouped");
        obs_sceneitem_t *group = obs_scene_add_group2(grouped, "G", true);
        // The item is first added to the scene and then moved into the group, so the scene itself
        // is left with the group as its single item.
        obs_sceneitem_group_add_item(group, obs_scene_add(grouped, c));

        // Putting the scene on output channel 0 makes it active. The channel holds a reference, so
        // it is cleared as soon as the block is logged.
        obs_set_output_source(0, obs_scene_get_source(first));
        const Block block = logBlock("Scene Collection Changed");
        obs_set_output_source(0, nullptr);

        // The number at the end of a scene's key counts its entries: First has two sources and one
        // filter, which makes 3, and Twice has two items of one source, which makes 1.
        const auto sceneKey = [](obs_scene_t *scene, int n) {
            obs_source_t *source = obs_scene_get_source(scene);
            return std::string(obs_source_get_name(source)) + " ( scene : " + address(source) + " )[" +
                   std::to_string(n) + "]";
        };
        // The group is no scene of its own.
        QCOMPARE(keys(block.root), std::vector<std::string>{"scenes[3]"});
        const Json &scenes = block.root["scenes[3]"];
        std::vector<std::string> enumerated;
        // The expected order of the scenes is taken from libobs's own enumeration rather than from
        // the order of creation. obs_scene_from_source() gives null for a group, which keeps G out
        // of the list. Returning true goes on to the next scene.
        obs_enum_scenes(
            [](void *param, obs_source_t *source) {
                if (obs_scene_from_source(source))
                    static_cast<std::vector<std::string> *>(param)->push_back(obs_source_get_name(source));
                return true;
            },
            &enumerated);
        std::vector<std::string> expected;
        for (const std::string &name : enumerated)
            expected.push_back(name == "First" ? sceneKey(first, 3) : name == "Twice" ? sceneKey(twice, 1)
                                                                                      : sceneKey(grouped, 1));
        QCOMPARE(keys(scenes), expected);

        const Json &firstObject = scenes[sceneKey(first, 3)];
        // Sources come first, then the filters as one member with their count, and "info" last.
        QCOMPARE(keys(firstObject), (std::vector<std::string>{itemKey(a), itemKey(b), "filter[1]", "info"}));
        QCOMPARE(firstObject[itemKey(a)], Json::parse(R"({"props": {"width": 7}})"));
        QCOMPARE(firstObject[itemKey(b)], Json::parse(R"({"props": {}})"));
        QCOMPARE(firstObject["filter[1]"], Json::array({member(filterKey(sceneFilter), kDefaultFilter)}));
        QCOMPARE(firstObject["info"], Json::parse(R"({"active": true, "liveScene": false, "editScene": false})"));

        QCOMPARE(keys(scenes[sceneKey(twice, 1)]), (std::vector<std::string>{itemKey(a), "info"}));
        // Twice is on no output channel, so it is not active, unlike First.
        QCOMPARE(scenes[sceneKey(twice, 1)]["info"]["active"], Json(false));

        obs_source_t *groupSource = obs_sceneitem_get_source(group);
        const Json &groupedObject = scenes[sceneKey(grouped, 1)];
        QCOMPARE(keys(groupedObject), (std::vector<std::string>{itemKey(groupSource), "info"}));
        // The group's entry holds its children by key, each with its own "props"; the group has no
        // "props" itself.
        QCOMPARE(groupedObject[itemKey(groupSource)], member(itemKey(c), member("props", Json::object())));

        // The scenes are removed explicitly while the handles are still valid, since later tests
        // expect a collection without scenes.
        for (obs_scene_t *scene : {first.Get(), twice.Get(), grouped.Get()})
            obs_source_remove(obs_scene_get_source(scene));
    }

    void mixer_data()
    {
        QTest::addColumn<float>("volume");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<int>("monitoring");
        QTest::addColumn<QString>("expected");

        // A volume of 0 has no finite level in decibels and is written as "-inf dB"; 1.0 is 0.0 dB
        // and 100%. Muting changes neither text. The monitoring numbers 0, 1 and 2 are the values
        // of obs_monitoring_type.
        QTest::newRow("zero") << 0.0f << false << 0
                              << R"({"mute": false, "monitoring": "none", "volume": "-inf dB", "volume_percent": "0%"})";
        QTest::newRow("zero muted") << 0.0f << true << 0
                                    << R"({"mute": true, "monitoring": "none", "volume": "-inf dB", "volume_percent": "0%"})";
        QTest::newRow("unity") << 1.0f << false << 0
                               << R"({"mute": false, "monitoring": "none", "volume": "0.0 dB", "volume_percent": "100%"})";
        QTest::newRow("unity muted monitor only")
            << 1.0f << true << 1
            << R"({"mute": true, "monitoring": "monitor only", "volume": "0.0 dB", "volume_percent": "100%"})";
        QTest::newRow("monitor and output")
            << 1.0f << false << 2
            << R"({"mute": false, "monitoring": "monitor and output", "volume": "0.0 dB", "volume_percent": "100%"})";
    }
    void mixer()
    {
        QFETCH(float, volume);
        QFETCH(bool, muted);
        QFETCH(int, monitoring);
        QFETCH(QString, expected);

        OBSSourceAutoRelease device = makeSource("tvc_test_audio", "Desktop Audio");
        // Flag 8 is what brings a source into the "audio devices" list, as
        // audioDevicesCarryTheFlag checks.
        obs_source_set_flags(device, 8);
        obs_source_set_volume(device, volume);
        obs_source_set_muted(device, muted);
        obs_source_set_monitoring_type(device, static_cast<obs_monitoring_type>(monitoring));

        const Block block = logBlock("Start Recording");
        QCOMPARE(keys(block.root), (std::vector<std::string>{"scenes[0]", "audio devices[1]"}));
        const Json &entry = block.root["audio devices[1]"][itemKey(device)];
        QCOMPARE(entry["mixer"], Json::parse(expected.toStdString()));
        // Monitoring is switched off again before the source is released, so that it does not
        // carry on past this row.
        obs_source_set_monitoring_type(device, OBS_MONITORING_TYPE_NONE);
    }

    // The flag is tested as a bit and not as the whole value: 8 | 2 = 10 is listed, while 4 and a
    // source without flags are not.
    void audioDevicesCarryTheFlag()
    {
        OBSSourceAutoRelease flagged = makeSource("tvc_test_audio", "Mic/Aux");
        obs_source_set_flags(flagged, 8 | 2);
        OBSSourceAutoRelease other = makeSource("tvc_test_audio", "Music");
        obs_source_set_flags(other, 4);
        OBSSourceAutoRelease plain = makeSource("tvc_test_audio", "Plain");

        const Block block = logBlock("Start Recording");
        QCOMPARE(keys(block.root["audio devices[1]"]), std::vector<std::string>{itemKey(flagged)});
    }

    void rnnoise_data()
    {
        QTest::addColumn<QString>("sourceId");
        QTest::addColumn<QList<bool>>("filters"); // enabled states, in order
        QTest::addColumn<QString>("expected");    // empty: no "RNNoise" member

        // A capture type that supports noise suppression says "off" even without a filter. With
        // several filters the last one decides, so {true, false} gives "off". A type without
        // support has no such member, although it carries an enabled filter.
        QTest::newRow("supported, no filter") << "pulse_input_capture" << QList<bool>{} << "off";
        QTest::newRow("enabled") << "pulse_input_capture" << QList<bool>{true} << "on";
        QTest::newRow("last decides off") << "pulse_input_capture" << QList<bool>{true, false} << "off";
        QTest::newRow("last decides on") << "pulse_input_capture" << QList<bool>{false, true} << "on";
        QTest::newRow("unsupported type") << "tvc_test_audio" << QList<bool>{true} << "";
    }
    void rnnoise()
    {
        QFETCH(QString, sourceId);
        QFETCH(QList<bool>, filters);
        QFETCH(QString, expected);

        OBSSourceAutoRelease mic = makeSource(sourceId.toUtf8().constData(), "Mic");
        obs_source_set_flags(mic, 8);
        // Keeps the handles alive until the block has been compared.
        std::vector<OBSSourceAutoRelease> added;
        for (int i = 0; i < filters.size(); ++i) {
            added.push_back(addFilter(mic, "noise_suppress_filter_rnnoise", ("Noise " + std::to_string(i)).c_str()));
            obs_source_set_enabled(added.back(), filters[i]);
        }

        const Block block = logBlock("Start Streaming");
        const Json &entry = block.root["audio devices[1]"][itemKey(mic)];
        QCOMPARE(entry["mixer"].contains("RNNoise"), !expected.isEmpty());
        if (!expected.isEmpty())
            QCOMPARE(entry["mixer"]["RNNoise"], Json(expected.toStdString()));
        // The filter list follows the number of filters whether they are enabled or not: two give
        // "filter[2]". With none, the name looked up is "filter[0]", which must be missing.
        QCOMPARE(entry.contains("filter[" + std::to_string(filters.size()) + "]"), !filters.isEmpty());
    }

    void filtersText()
    {
        OBSSourceAutoRelease source = makeSource("tvc_test_plain", "Camera");
        // A source without filters and a null source both give empty text, not an empty JSON
        // object.
        QCOMPARE(TVCInfoCollector::FiltersText(source), QString());
        QCOMPARE(TVCInfoCollector::FiltersText(nullptr), QString());

        OBSSourceAutoRelease plain = addFilter(source, "tvc_test_filter", "Plain");
        OBSSourceAutoRelease tuned = addFilter(source, "tvc_test_filter", "Tuned", R"({"strength": 3, "mode": "soft"})");
        const QString text = TVCInfoCollector::FiltersText(source);
        // Indented, in filter order, settings as set.
        QVERIFY(text.contains(QLatin1Char('\n')));
        const Json tunedSettings = Json::parse(R"({"strength": 3, "mode": "soft"})");
        // The order of the settings' keys is ignored, but the filters form an array, so Plain must
        // still come before Tuned.
        QCOMPARE(unordered(Json::parse(text.toStdString())),
                 unordered(member("filter[2]", Json::array({member(filterKey(plain), kDefaultFilter),
                                                            member(filterKey(tuned), tunedSettings)}))));
    }

    void encodersOfTheOutput()
    {
        // Outputs need libobs video.
        QCOMPARE(tvc::test::resetTestVideo(), OBS_VIDEO_SUCCESS);

        OBSDataAutoRelease videoSettings = obs_data_create_from_json(R"({"bitrate": 2500, "preset": "veryfast"})");
        OBSEncoderAutoRelease video =
            obs_video_encoder_create("tvc_test_video_encoder", "streaming_h264", videoSettings, nullptr);
        OBSEncoderAutoRelease audio = obs_audio_encoder_create("tvc_test_audio_encoder", "aac0", nullptr, 0, nullptr);
        OBSOutputAutoRelease output = obs_output_create("tvc_test_output", "stream", nullptr, nullptr);
        // Stops here when libobs refused one of the objects; the keys below read the name and id
        // of each encoder.
        QVERIFY(video && audio && output);

        // An output without encoders gives no member, as a null output does.
        QCOMPARE(keys(logBlock("Start Streaming", output).root), std::vector<std::string>{"scenes[0]"});

        // The same output is logged again, now with encoders, so the new member can come only from
        // them.
        obs_output_set_video_encoder(output, video);
        obs_output_set_audio_encoder(output, audio, 0);
        const Block block = logBlock("Start Streaming", output);
        const auto key = [](obs_encoder_t *encoder) {
            return std::string(obs_encoder_get_name(encoder)) + " ( " + obs_encoder_get_id(encoder) + " : " +
                   address(encoder) + " )";
        };
        // The video encoder is listed before the audio encoder, and the count covers both.
        QCOMPARE(keys(block.root), (std::vector<std::string>{"scenes[0]", "encoders[2]"}));
        QCOMPARE(keys(block.root["encoders[2]"]), (std::vector<std::string>{key(video), key(audio)}));
        QCOMPARE(unordered(block.root["encoders[2]"][key(video)]),
                 unordered(Json::parse(R"({"bitrate": 2500, "preset": "veryfast"})")));
        // An encoder's settings stand directly under its key, without "props", and none at all
        // give an empty object rather than the "default value" text of a filter.
        QCOMPARE(block.root["encoders[2]"][key(audio)], Json::object());
    }
};

TVC_TEST_MAIN(TestInfoCollector)
#include "tst_info_collector.moc"
