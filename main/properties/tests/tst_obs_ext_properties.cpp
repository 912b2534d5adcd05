/*
 * Exercises the property, data and source helpers layered over libobs, using real libobs objects.
 * Most tests build a property list, attach extra information to it through the extension calls,
 * read it back and destroy the list, because the list is what bounds the life of that information.
 * Qt Test starts OBS once before the first slot, runs the slots in declaration order and shuts OBS
 * down after the last, so loaded modules and graphics state carry over from one test to the next.
 * That order matters to the final test, which expects to find graphics not yet started.
 */
#include "ObsTestVideo.h"
#include "obs-ext.h"

#include "TestEnvironment.h"
#include "TVCApp.h"
#include "TestPaths.h"

#include <obs-module.h>
#include <obs.hpp>

#include <QtTest>

namespace {

// Builds one property of the requested libobs type, with the name doubling as its label. Ranges,
// paths and callbacks are filler, since the caller checks only the type number that comes back.
// The list owns the returned property, so it must not be used after the list is destroyed.
obs_property_t *stockOfType(obs_properties_t *props, int stockType, const char *name)
{
    switch (stockType) {
    case OBS_PROPERTY_BOOL: return obs_properties_add_bool(props, name, name);
    case OBS_PROPERTY_INT: return obs_properties_add_int(props, name, name, 0, 10, 1);
    case OBS_PROPERTY_FLOAT: return obs_properties_add_float(props, name, name, 0, 1, 0.1);
    case OBS_PROPERTY_TEXT: return obs_properties_add_text(props, name, name, OBS_TEXT_DEFAULT);
    case OBS_PROPERTY_PATH: return obs_properties_add_path(props, name, name, OBS_PATH_FILE, "", nullptr);
    case OBS_PROPERTY_LIST:
        return obs_properties_add_list(props, name, name, OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_INT);
    case OBS_PROPERTY_COLOR: return obs_properties_add_color(props, name, name);
    case OBS_PROPERTY_BUTTON: return obs_properties_add_button(props, name, name, nullptr);
    case OBS_PROPERTY_FONT: return obs_properties_add_font(props, name, name);
    case OBS_PROPERTY_EDITABLE_LIST:
        return obs_properties_add_editable_list(props, name, name, OBS_EDITABLE_LIST_TYPE_FILES, nullptr, nullptr);
    case OBS_PROPERTY_FRAME_RATE: return obs_properties_add_frame_rate(props, name, name);
    case OBS_PROPERTY_GROUP:
        // A group needs a property list of its own for its content. The new group takes ownership
        // of this empty one, so destroying the outer list frees both.
        return obs_properties_add_group(props, name, name, OBS_GROUP_NORMAL, obs_properties_create());
    case OBS_PROPERTY_COLOR_ALPHA: return obs_properties_add_color_alpha(props, name, name);
    // A type with no case yields null, so a new row in the data table needs a matching case here.
    default: return nullptr;
    }
}

} // namespace

class tst_obs_ext_properties : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(TVCApp::StartupOBS("en-US", nullptr)); }
    void cleanupTestCase() { tvc::test::shutdownObs(); }

    // Qt Test pairs this table with the slot of the same name minus the _data suffix and runs that
    // slot once per row. A row gives a libobs type and the number expected for it, and a failure
    // is reported under the row's name.
    void stockKindsMapToTheStudioNumbers_data()
    {
        QTest::addColumn<int>("stockType");
        QTest::addColumn<int>("kind");
        QTest::newRow("bool") << int(OBS_PROPERTY_BOOL) << 1;
        // The numbers jump from 1 to 3 because 2 belongs to the bool group, which is checked in
        // infoTextAndExtendedKinds.
        QTest::newRow("int") << int(OBS_PROPERTY_INT) << 3;
        QTest::newRow("float") << int(OBS_PROPERTY_FLOAT) << 4;
        QTest::newRow("text") << int(OBS_PROPERTY_TEXT) << 5;
        QTest::newRow("path") << int(OBS_PROPERTY_PATH) << 6;
        QTest::newRow("list") << int(OBS_PROPERTY_LIST) << 7;
        QTest::newRow("colour") << int(OBS_PROPERTY_COLOR) << 8;
        QTest::newRow("button") << int(OBS_PROPERTY_BUTTON) << 9;
        QTest::newRow("font") << int(OBS_PROPERTY_FONT) << 10;
        QTest::newRow("editable list") << int(OBS_PROPERTY_EDITABLE_LIST) << 11;
        QTest::newRow("frame rate") << int(OBS_PROPERTY_FRAME_RATE) << 12;
        QTest::newRow("group") << int(OBS_PROPERTY_GROUP) << 13;
        // Both colour types report 8, so the mapping can't be reversed to tell whether a property
        // has alpha.
        QTest::newRow("colour with alpha") << int(OBS_PROPERTY_COLOR_ALPHA) << 8;
    }

    void stockKindsMapToTheStudioNumbers()
    {
        QFETCH(int, stockType);
        QFETCH(int, kind);
        obs_properties_t *props = obs_properties_create();
        obs_property_t *p = stockOfType(props, stockType, "p");
        QCOMPARE(tvc_property_get_type(p), kind);
        obs_properties_destroy(props);
    }

    void infoTextAndExtendedKinds()
    {
        obs_properties_t *props = obs_properties_create();
        // The text subtype affects the number: an info text reports 5031, while the default text
        // in the table above reports 5.
        QCOMPARE(tvc_property_get_type(obs_properties_add_text(props, "info", "i", OBS_TEXT_INFO)), 5031);
        QCOMPARE(tvc_property_get_type(obs_properties_add_bool_group(props, "radio", "r")), 2);
        // Walks every number between the two enum values, so the kinds must stay contiguous: a gap
        // would make the add fail. Names must be unique within a list, hence one built from the
        // number, such as k5001 for 5001.
        for (int kind = TVC_PROPERTY_BUTTON_GROUP; kind <= TVC_PROPERTY_AUDIO_METER; kind++) {
            const std::string name = "k" + std::to_string(kind);
            obs_property_t *p = tvc_properties_add_kind(props, name.c_str(), name.c_str(), kind);
            QVERIFY2(p, name.c_str());
            QCOMPARE(tvc_property_get_type(p), kind);
        }
        // Only extended kinds take a record; stock numbers and unknown numbers do not.
        QVERIFY(!tvc_properties_add_kind(props, "stock", "s", 3));
        QVERIFY(!tvc_properties_add_kind(props, "unknown", "u", 6000));
        // Here the number is an extended kind and the refusal comes from the name, which the loop
        // has already used in this list.
        QVERIFY(!tvc_properties_add_kind(props, "k5001", "taken", 5001));
        obs_properties_destroy(props);
    }

    void recordsCarryItemsAndCallbacks()
    {
        obs_properties_t *props = obs_properties_create();
        obs_property_t *radio = obs_properties_add_bool_group(props, "radio", "Radio");
        obs_property_bool_group_add_item(props, radio, "One", nullptr, true);
        obs_property_bool_group_add_item(props, radio, "Two", "tip", false);
        // The lambda captures nothing so that it can convert to a plain function pointer; its
        // state arrives through data. It stores the index and returns true only for index 1,
        // letting the test check both the argument passed in and the result passed back.
        obs_property_bool_group_set_clicked_callback(props, radio,
                                                     [](obs_properties_t *, obs_property_t *, void *data, int idx) {
                                                         *static_cast<int *>(data) = idx;
                                                         return idx == 1;
                                                     });
        QCOMPARE(obs_property_bool_group_item_count(radio), size_t(2));
        QCOMPARE(QString(obs_property_bool_group_item_text(radio, 1)), QStringLiteral("Two"));
        QCOMPARE(obs_property_bool_group_item_tooltip(radio, 0), nullptr);
        QCOMPARE(QString(obs_property_bool_group_item_tooltip(radio, 1)), QStringLiteral("tip"));
        QVERIFY(!obs_property_bool_group_item_enabled(radio, 1));
        // With two items the valid indexes are 0 and 1, so 2 is the first one out of range and
        // gives null.
        QVERIFY(!obs_property_bool_group_item_text(radio, 2));
        int clicked = -1;
        QVERIFY(obs_property_bool_group_clicked(radio, &clicked, 1));
        QCOMPARE(clicked, 1);

        obs_property_t *text = tvc_properties_add_text_limited(props, "limited", "L", 5);
        QCOMPARE(tvc_property_text_type(text), TVC_TEXT_LIMITED);
        QCOMPARE(obs_property_get_length_limit(text), 5);
        obs_property_set_placeholder(props, text, "hint");
        QCOMPARE(QString(obs_property_placeholder(text)), QStringLiteral("hint"));

        obs_property_t *plain = obs_properties_add_int(props, "plain", "P", 0, 1, 1);
        // A stock property that was never given flags reads as 0, and the next call shows that it
        // can still carry them.
        QCOMPARE(obs_property_get_flags(plain), 0u);
        obs_property_set_flags(props, plain, TVC_PROPERTY_FLAG_NO_LABEL | TVC_PROPERTY_FLAG_SUB_LABEL);
        QCOMPARE(obs_property_get_flags(plain), TVC_PROPERTY_FLAG_NO_LABEL | TVC_PROPERTY_FLAG_SUB_LABEL);

        // A setter on a list that does not hold the property changes nothing.
        obs_properties_t *other = obs_properties_create();
        obs_property_set_flags(other, plain, 0x10);
        QCOMPARE(obs_property_get_flags(plain), TVC_PROPERTY_FLAG_NO_LABEL | TVC_PROPERTY_FLAG_SUB_LABEL);
        obs_properties_destroy(other);

        obs_property_t *entries = tvc_properties_add_editable_list_entries(props, "apps", "A");
        QCOMPARE(tvc_property_editable_list_type(entries), TVC_EDITABLE_LIST_TYPE_SOURCE_ENTRIES);
        obs_properties_destroy(props);
    }

    void removedPropertyFindsNone()
    {
        obs_properties_t *props = obs_properties_create();
        obs_property_t *group = obs_properties_add_button_group(props, "buttons", "B");
        obs_property_button_group_add_item(props, group, "Go", true, false);
        obs_property_set_flags(props, group, TVC_PROPERTY_FLAG_NO_LABEL);
        obs_properties_remove_by_name(props, "buttons");
        // A property made at the freed address of another name or type gets no stale record.
        obs_property_t *fresh = obs_properties_add_button(props, "plain", "P", nullptr);
        // The fresh button must look untouched: stock number 9, no flags, and no trace of the "Go"
        // item added to the removed group.
        QCOMPARE(tvc_property_get_type(fresh), 9);
        QCOMPARE(obs_property_get_flags(fresh), 0u);
        QCOMPARE(obs_property_button_group_item_count(fresh), size_t(0));
        obs_properties_destroy(props);
    }

    void recordsGoWithTheListAndKeepTheUserParam()
    {
        // Static storage lets the captureless destroy callback reach the counter. The separate
        // assignment resets it on each run, as the initialiser takes effect only once.
        static int destroyed = 0;
        destroyed = 0;
        for (int i = 0; i < 50; i++) {
            obs_properties_t *props = obs_properties_create();
            static int param = 7;
            // The user param is set before any record exists, so adding the radio group and its
            // item afterwards must neither replace it nor trigger its destroy callback early.
            tvc_properties_set_param(props, &param, [](void *) { destroyed++; });
            obs_property_t *radio = obs_properties_add_bool_group(props, "radio", "R");
            obs_property_bool_group_add_item(props, radio, "One", "tip", true);
            QCOMPARE(tvc_properties_get_param(props), static_cast<void *>(&param));
            obs_properties_destroy(props);
        }
        // Fifty lists were made and destroyed, so exactly fifty calls means no destroy callback
        // was lost or repeated.
        QCOMPARE(destroyed, 50);
    }

    void dataFlagsAreNeverSaved()
    {
        OBSDataAutoRelease data = obs_data_create();
        obs_data_set_string(data, "k", "v");
        // Copied into a string because the returned pointer belongs to the data object and a later
        // obs_data_get_json call replaces the buffer. Comparing the text before and after shows
        // that the flags stay out of the saved JSON.
        const std::string before = obs_data_get_json(data);
        obs_data_set_flags(data, TVC_DATA_FLAG_NO_LABEL);
        QCOMPARE(obs_data_get_flags(data), TVC_DATA_FLAG_NO_LABEL);
        QCOMPARE(std::string(obs_data_get_json(data)), before);
        QCOMPARE(obs_data_get_flags(nullptr), 0u);
    }

    void privateSettingsAndEditsOfAStockSource()
    {
        // The module is loaded only if it isn't already present. The lambda succeeds when both
        // opening and initialising do, since the source type is registered during initialisation.
        QVERIFY(obs_get_module("image-source") || [] {
            obs_module_t *module = nullptr;
            return obs_open_module(&module, "/usr/lib/x86_64-linux-gnu/obs-plugins/image-source.so",
                                   "/usr/share/obs/obs-plugins/image-source") == MODULE_SUCCESS &&
                   obs_init_module(module);
        }());
        OBSSourceAutoRelease source = obs_source_create("color_source", "colour", nullptr, nullptr);
        QVERIFY(!obs_source_private_properties(source));
        OBSDataAutoRelease update = obs_data_create();
        obs_data_set_int(update, "strength", 40);
        obs_source_private_update(source, update);
        // This is a counted reference to the source's own private settings, not a snapshot, so the
        // reset below is visible through the same handle.
        OBSDataAutoRelease priv = obs_source_get_private_settings(source);
        QCOMPARE(obs_data_get_int(priv, "strength"), 40);
        obs_source_private_reset(source);
        // Asks whether a value is set instead of reading it, because a missing integer would
        // simply read as 0.
        QCOMPARE(obs_data_has_user_value(priv, "strength"), false);

        QCOMPARE(obs_source_properties_edit_depth(source), 0);
        // Edits nest by counting: two starts give depth 2, two ends bring it back to 0, and the
        // third end leaves it there.
        obs_source_properties_edit_start(source);
        obs_source_properties_edit_start(source);
        QCOMPARE(obs_source_properties_edit_depth(source), 2);
        obs_source_properties_edit_end(source, true);
        obs_source_properties_edit_end(source, false);
        obs_source_properties_edit_end(source, false); // unbalanced: ignored
        QCOMPARE(obs_source_properties_edit_depth(source), 0);

        uint32_t w = 1, h = 1;
        QVERIFY(!obs_source_get_qr_image(source, &w, &h));
        OBSDataAutoRelease query = obs_data_create();
        obs_data_set_string(query, "method", "media_load");
        obs_source_get_private_data(source, query.Get());
        // This source type has no answer to the query, which shows as the key named by the method
        // never being added.
        QVERIFY(!obs_data_has_user_value(query, "media_load"));
    }

    void testModuleAnswersQueriesAndQrImages()
    {
        obs_module_t *module = nullptr;
        QCOMPARE(obs_open_module(&module, tvc::test::treePathUtf8(TVC_TEST_PROPS_MODULE), nullptr), MODULE_SUCCESS);
        QVERIFY(obs_init_module(module));
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_bool(settings, "qr", true);
        OBSSourceAutoRelease phone = obs_source_create("talvo_mobile", "phone", settings, nullptr);
        // The query object carries both question and answer: it goes in empty and the source
        // writes isQRCode into it.
        OBSDataAutoRelease query = obs_data_create();
        obs_source_get_private_data(phone, query.Get());
        QVERIFY(obs_data_get_bool(query, "isQRCode"));
        uint32_t w = 0, h = 0;
        uint8_t *rgba = obs_source_get_qr_image(phone, &w, &h);
        QVERIFY(rgba);
        QCOMPARE(w, 8u);
        QCOMPARE(h, 8u);
        // The pixel buffer is handed over to the caller and must be released with the libobs
        // allocator.
        bfree(rgba);

        OBSSourceAutoRelease camera = obs_source_create("dshow_input", "camera", nullptr, nullptr);
        obs_properties_t *priv = obs_source_private_properties(camera);
        QVERIFY(priv);
        QVERIFY(obs_properties_get(priv, "ck_capture"));
        // The private property list also belongs to the caller, unlike a property fetched from it
        // by name.
        obs_properties_destroy(priv);
    }

    void maxTextureSizeNeedsGraphics()
    {
        // Without a graphics subsystem the limit is 0. This holds only while no earlier slot has
        // called obs_reset_video.
        QCOMPARE(gs_texture_get_max_size(), 0);
        // Zero-initialised so that fields not set below, such as the adapter index, have defined
        // values.
        obs_video_info ovi{};
        ovi.graphics_module = "libobs-opengl.so";
        ovi.fps_num = 30;
        ovi.fps_den = 1;
        ovi.base_width = ovi.output_width = 64;
        ovi.base_height = ovi.output_height = 64;
        ovi.output_format = VIDEO_FORMAT_NV12;
        ovi.gpu_conversion = true;
        ovi.scale_type = OBS_SCALE_BICUBIC;
        QCOMPARE(obs_reset_video(&ovi), OBS_VIDEO_SUCCESS);
        // The real limit depends on the driver, so only a modest lower bound is checked.
        QVERIFY(gs_texture_get_max_size() >= 2048);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not a header.
TVC_TEST_MAIN_APP(QApplication, tst_obs_ext_properties)
#include "tst_obs_ext_properties.moc"
