// The laboratory's face maker and its photo dialog in a real main frame under libobs, over a
// camera stand-in that records every command it is given: the three shapes of "auto_beauty",
// the restore after a collection load, the camera list, the shared or private camera of the
// photo dialog, and its snapshot of the drawn preview without the mask.
#include "ItemsTestStage.h"
#include "LogCapture.h"
#include "ModalAnswerer.h"

#include "TVCBeautyPlugin.h"
#include "TVCComboBox.h"
#include "TVCLaboratoryManage.h"
#include "TVCQTDisplay.h"
#include "TVCTakePhotoView.h"
#include "TVCTranslator.h"
#include "frontkit-callbacks.h"
#include "obs-ext-camera.h"
#include "obs-ext-capture.h"
#include "TestPaths.h"
#include "TestWait.h"
#include "TestWindowWait.h"

#include <QCheckBox>
#include <QPluginLoader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QtTest>

#include <graphics/graphics.h>

#include <EGL/egl.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

// Drives the face maker and the photo dialog against a replacement "dshow_input" source whose
// command handlers write what they receive into maps keyed by source name. Tests act on the
// dialogs' widgets, then compare three things: the keys and values of the commands sent, the copy
// kept in the source's private settings, and the pixels shown or captured. TVCAppTestAccess gives
// the application object the main window and texts that the dialogs use. One stage serves the
// whole run, while init makes a fresh scene, empties the records and turns the laboratory on, and
// cleanup releases the dialog.
class TVCAppTestAccess {
public:
    // Must be set before a dialog opens and set back to null before the stage stops, so that the
    // application keeps no pointer to a window that is gone.
    static void setMainWindow(TVCBasic *main) { static_cast<TVCApp *>(qApp)->mainWindow = main; }
    // The program's English texts, as the dialogs show them.
    static void loadEnglish()
    {
        auto *app = static_cast<TVCApp *>(qApp);
        // Loaded once; a second call keeps the table already there.
        if (!app->textLookup)
            app->textLookup = text_lookup_create(tvc::test::treePathUtf8(TVC_LOCALE_DIR "/en-US.ini"));
        // Static because installTranslator takes no ownership: the translator has to outlive this
        // function.
        static TVCTranslator translator;
        app->installTranslator(&translator);
        // And the dark theme's sheets, as the program loads them.
        static QPluginLoader theme(tvc::test::treePath(TVC_THEME_MODULE));
        theme.load();
    }
};

namespace {

// What each stand-in camera was told, by source name: the command objects as sent, and the
// owner windows.
std::map<std::string, std::vector<OBSData>> g_commands;
// Owner windows in the order they were set, so a test can check the whole sequence and not just
// the last one.
std::map<std::string, std::vector<qint64>> g_owners;

// Called through the source's proc handler, with the source itself as the data pointer. The record
// takes a reference to the command and no copy, so the object stays alive after the sender
// releases it.
void recordCommand(void *data, calldata_t *cd)
{
    auto *source = static_cast<obs_source_t *>(data);
    obs_data_t *command = static_cast<obs_data_t *>(calldata_ptr(cd, "data"));
    g_commands[obs_source_get_name(source)].emplace_back(command);
}

// Keeps just the window number; the data object is not held after the call.
void recordOwner(void *data, calldata_t *cd)
{
    auto *source = static_cast<obs_source_t *>(data);
    g_owners[obs_source_get_name(source)].push_back(obs_data_get_int(static_cast<obs_data_t *>(calldata_ptr(cd, "data")), "hwnd"));
}

// A camera of 320 x 240 in solid red, with two devices, capturing and delivering pictures.
void registerStandInCamera()
{
    // Fields not set below stay zero, which tells libobs that the callback is absent.
    obs_source_info info = {};
    // Takes the id under which the dialogs look for cameras, so they treat this source as one.
    info.id = "dshow_input";
    info.type = OBS_SOURCE_TYPE_INPUT;
    // The custom draw flag makes video_render choose its own effect, which it needs for a solid
    // colour without a texture.
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW;
    info.icon_type = OBS_ICON_TYPE_CAMERA;
    info.get_name = [](void *) { return "camera stand-in"; };
    // The source serves as its own instance data, so destroy has nothing to free. Both handlers
    // are added here, which means commands are recorded from the moment a camera exists.
    info.create = [](obs_data_t *, obs_source_t *source) -> void * {
        proc_handler_t *ph = obs_source_get_proc_handler(source);
        proc_handler_add(ph, "void auto_beauty(ptr data)", recordCommand, source);
        proc_handler_add(ph, "void owner(ptr data)", recordOwner, source);
        obs_source_set_image_status(source, true);
        return source;
    };
    info.destroy = [](void *) {};
    // Capturing by default; photoCamera overrides "active" to get a scene camera that does not
    // capture.
    info.get_defaults = [](obs_data_t *settings) { obs_data_set_default_bool(settings, "active", true); };
    info.get_width = [](void *) -> uint32_t { return 320; };
    info.get_height = [](void *) -> uint32_t { return 240; };
    // Offers cam-1 and cam-2 under the property name that addCamera also uses to choose the
    // device.
    info.get_properties = [](void *) {
        obs_properties_t *props = obs_properties_create();
        obs_property_t *list = obs_properties_add_list(props, "video_device_id", "Device", OBS_COMBO_TYPE_LIST,
                                                       OBS_COMBO_FORMAT_STRING);
        obs_property_list_add_string(list, "Cam One", "cam-1");
        obs_property_list_add_string(list, "Cam Two", "cam-2");
        return props;
    };
    info.video_render = [](void *, gs_effect_t *) {
        gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
        vec4 red;
        vec4_set(&red, 1.0f, 0.0f, 0.0f, 1.0f);
        gs_effect_set_vec4(gs_effect_get_param_by_name(solid, "color"), &red);
        // The effect loop runs once per pass of the technique. With no texture, the sprite takes
        // its size from the explicit 320 and 240.
        while (gs_effect_loop(solid, "Solid"))
            gs_draw_sprite(nullptr, 0, 320, 240);
    };
    // libobs copies the structure, so the local variable may go out of scope.
    obs_register_source(&info);
}

// The keys of a command; libobs keeps them sorted, and the camera reads them by name.
QStringList keysOf(obs_data_t *data)
{
    // obs_data_item_next releases the current item while moving to the next one, so a loop that
    // runs to the end leaves no reference behind.
    QStringList keys;
    for (obs_data_item_t *item = obs_data_first(data); item; obs_data_item_next(&item))
        keys << QString::fromUtf8(obs_data_item_get_name(item));
    keys.sort();
    return keys;
}

// Lets the expected shapes be written in any order and still compare equal to the result of
// keysOf.
QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

// Passed as the filter when a test waits for the old cameras to be destroyed.
bool isCamera(obs_source_t *source)
{
    return std::strcmp(obs_source_get_id(source), "dshow_input") == 0;
}

// A name without records gets an empty list, never a missing one. The reference also shows
// commands that arrive later, and is valid until g_commands is cleared.
const std::vector<OBSData> &commandsOf(obs_source_t *source)
{
    return g_commands[obs_source_get_name(source)];
}

// The pointer is borrowed from the record, and is null when nothing was sent. Later commands leave
// it valid, but it then no longer points at the last one.
obs_data_t *lastCommand(obs_source_t *source)
{
    const auto &sent = commandsOf(source);
    return sent.empty() ? nullptr : sent.back().Get();
}

// Returns an owned reference, null when nothing is stored. Used inside an expression, it lives
// until the end of that statement.
OBSDataAutoRelease storedOf(obs_source_t *source)
{
    OBSDataAutoRelease settings = obs_source_get_private_settings(source);
    return obs_data_get_obj(settings, "auto_beauty");
}

// Writes a state straight into the private settings, as if it had been kept from an earlier
// session. Nothing is sent to the camera, so the command records stay empty.
void storeCommand(obs_source_t *source, bool enable, int beauty, const char *path, int updateTime)
{
    OBSDataAutoRelease command = obs_data_create();
    obs_data_set_bool(command, "enable", enable);
    obs_data_set_int(command, "beauty_strength", beauty);
    obs_data_set_int(command, "smooth_strength", 20);
    obs_data_set_int(command, "whiten_strength", 30);
    obs_data_set_string(command, "model_image_path", path);
    obs_data_set_int(command, "model_image_last_update_time", updateTime);
    OBSDataAutoRelease settings = obs_source_get_private_settings(source);
    obs_data_set_obj(settings, "auto_beauty", command);
}

// The shape sent when switching on, changing a value or delivering a new model photo.
const QStringList kFullShape = sorted({"enable", "beauty_strength", "smooth_strength", "whiten_strength",
                                      "model_image_path", "model_update", "method"});
// The full shape plus the stored update time of the model image. It is sent when a stored state is
// repeated: switched for a photo or restored after a load.
const QStringList kResendShape = sorted({"beauty_strength", "smooth_strength", "whiten_strength", "enable",
                                        "model_image_path", "model_update", "model_image_last_update_time", "method"});
// Sent when the feature is closed; it carries no strengths or model, just the switch.
const QStringList kSwitchOffShape = sorted({"enable", "method"});

// Texts in list order, so comparisons check the order as well as the content.
QStringList entryTexts(TVCBeautyPlugin *dialog)
{
    auto *list = dialog->findChild<TVCComboBox *>(QStringLiteral("sourceListComboBox"));
    QStringList texts;
    for (int i = 0; i < list->count(); i++)
        texts << list->itemText(i);
    return texts;
}

// libobs's context current on a thread of its own, outside libobs's lock, as another library's
// thread can leave it in the studio: meanwhile no other thread's obs_enter_graphics can make it
// current (EGL_BAD_ACCESS).
class ContextHeldElsewhere {
public:
    // Reads libobs's handles while its context is current, then leaves it, because a context can
    // be current on just one thread at a time. It returns only after the other thread has tried to
    // take it.
    ContextHeldElsewhere()
    {
        obs_enter_graphics();
        const EGLDisplay display = eglGetCurrentDisplay();
        const EGLContext context = eglGetCurrentContext();
        const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
        obs_leave_graphics();
        m_thread = std::thread([this, display, context, surface] {
            // May fail, so the result goes into m_held as 1 or -1 and the constructor is woken in
            // both cases.
            const bool made = eglMakeCurrent(display, surface, surface, context);
            std::unique_lock<std::mutex> lock(m_mutex);
            m_held = made ? 1 : -1;
            m_changed.notify_all();
            // The condition is checked before sleeping, so a release that comes first is not lost.
            m_changed.wait(lock, [this] { return m_released; });
            // A context can be let go only by the thread on which it is current, so this has to
            // happen here and not in release.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        });
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held != 0; });
    }
    // Also frees the context when a test leaves early.
    ~ContextHeldElsewhere() { release(); }
    // Read without the lock: the value no longer changes once the constructor has returned.
    bool held() const { return m_held == 1; }
    // Joins the thread, so the context is free when this returns. A second call, such as the
    // destructor's after an explicit release, finds nothing to join.
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // 0 while undecided, 1 when the context was taken, -1 when that failed.
    int m_held = 0;
    bool m_released = false;
    std::thread m_thread;
};

// The photo dialog's texts are looked up under its own class name as context; the face maker's
// alerts below use an empty context.
QString takePhotoText(const char *key)
{
    return QCoreApplication::translate("TVCTakePhotoView", key);
}

} // namespace

class tst_face_maker : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;
    // Acts as the laboratory's program folder, so the test's catalogue does not touch a real
    // installation. It is removed with the test object.
    QTemporaryDir m_program;

    // Creates missing folders first. A file that cannot be opened or a short write gives false,
    // which the callers check.
    static bool writeFile(const QString &path, const QByteArray &data)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    }

    // Without a scene argument the camera goes into the stage's current one. The scene keeps the
    // source alive after the local reference is released, so the returned item is borrowed from
    // the scene.
    obs_sceneitem_t *addCamera(const char *name, const char *device = "cam-1", obs_scene_t *scene = nullptr)
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "video_device_id", device);
        OBSSourceAutoRelease source = obs_source_create("dshow_input", name, settings, nullptr);
        return obs_scene_add(scene ? scene : stage.scene.Get(), source);
    }

    // Opens the dialog or brings back the existing one, then handles pending events once. Handlers
    // queued behind those may still be due, so callers wait for the state they need.
    TVCBeautyPlugin *openFaceMaker()
    {
        TVCBeautyPlugin::showBeautyPlugin();
        TVCBeautyPlugin *dialog = TVCBeautyPlugin::instance();
        QCoreApplication::processEvents();
        return dialog;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(stage.start(640, 360));
        // Follows the stage's start, which creates the main window, and precedes the first dialog.
        TVCAppTestAccess::setMainWindow(stage.main);
        TVCAppTestAccess::loadEnglish();
        // The type must be registered before the first addCamera, which creates sources by this
        // id.
        registerStandInCamera();
        // The face maker's lab, downloaded: its switch is then recorded.
        TVCLaboratoryManage *labs = TVCLaboratoryManage::instance();
        labs->resetForTest();
        labs->setProgramFolderForTest(m_program.path());
        const QByteArray catalogue = QJsonDocument(QJsonArray{QJsonObject{
                                                       {"id", TVCNetUrlValues::LABORATORY_NEW_BEAUTY_EFFECT_ID_ACT},
                                                       {"title", QJsonObject{{"en", "Face maker"}}},
                                                       {"version", "1.0"},
                                                       {"type", "ZIPType"},
                                                       {"needInstall", false}}})
                                         .toJson();
        // The same catalogue goes to the program folder and to the user's library folder.
        for (const QString &file : {m_program.filePath(QStringLiteral("data/talvo-studio/user/Laboratory.json")),
                                    tvc::test::TestEnvironment::userFolder()
                                        + QStringLiteral("/library/Library_Policy_PC/Laboratory.json")})
            QVERIFY(writeFile(file, catalogue));
        QVERIFY(writeFile(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/laboratory/downloadLab.json"),
                          "[{\"id\": \"lab_face_maker\", \"useState\": false}]"));
        // Comes last, after the catalogue and the download record are in place. The record starts
        // with the lab unused, and init switches it on for each test.
        labs->initLaboratoryData();
    }

    void cleanupTestCase()
    {
        // The dialog goes first, then the application's pointer, then the stage that owns the main
        // window.
        TVCBeautyPlugin::release();
        TVCAppTestAccess::setMainWindow(nullptr);
        stage.stop();
    }

    void init()
    {
        // Each test and each data row starts with an empty scene, so cameras from the one before
        // do not appear in the list.
        stage.newScene("Face");
        g_commands.clear();
        g_owners.clear();
        // Switched on again each time, because closing the feature or the row with the laboratory
        // off leaves it off.
        tvc_set_laboratory_status(TVCNetUrlValues::LABORATORY_NEW_BEAUTY_EFFECT_ID_ACT, true);
        QVERIFY(TVCLaboratoryManage::instance()->getLabUseState(TVCNetUrlValues::LABORATORY_NEW_BEAUTY_EFFECT_ID_ACT));
    }

    // Runs after a failed test as well, so the single dialog does not carry over.
    void cleanup() { TVCBeautyPlugin::release(); }

    // Switching on, a value change, the photo's off and on, and closing the feature: each in its
    // own shape, only the first two stored.
    void commandShapes()
    {
        obs_source_t *camera = obs_sceneitem_get_source(addCamera("Cam A"));
        OBSSceneAutoRelease other = obs_scene_create("Other");
        // A camera in another scene, stored as off: the close must still reach it, though the
        // dialog does not list it.
        obs_source_t *elsewhere = obs_sceneitem_get_source(addCamera("Cam elsewhere", "cam-2", other));
        storeCommand(elsewhere, false, 10, "", 0);

        TVCBeautyPlugin *dialog = openFaceMaker();
        auto *sw = dialog->findChild<QCheckBox *>(QStringLiteral("faceStatusCheckbox"));
        auto *faceSlider = dialog->findChild<QSlider *>(QStringLiteral("faceSlider"));
        // The selection's handler is queued: the camera's values arrive after it is listed.
        QVERIFY(tvc::test::waitFor([&] { return dialog->currentSource().Get() == camera && !faceSlider->isEnabled(); }));
        auto *smooth = dialog->findChild<QLineEdit *>(QStringLiteral("smooth"));
        dialog->grab().save(tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/face-maker-dialog.png"));
        // Nothing stored: the defaults, switched off, nothing sent.
        QVERIFY(!sw->isChecked());
        // With nothing stored, the strength shown is 50, and the same 50 is sent once the effect
        // is switched on.
        QCOMPARE(faceSlider->value(), 50);
        QVERIFY(!faceSlider->isEnabled());
        QVERIFY(commandsOf(camera).empty());

        // The command is sent while the switch changes, so it can be read directly afterwards.
        sw->setChecked(true);
        obs_data_t *sent = lastCommand(camera);
        QVERIFY(sent);
        QCOMPARE(keysOf(sent), kFullShape);
        QVERIFY(obs_data_get_bool(sent, "enable"));
        // Switching on asks the camera to load its model; the value change below must not.
        QVERIFY(obs_data_get_bool(sent, "model_update"));
        QCOMPARE(obs_data_get_int(sent, "beauty_strength"), 50);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(sent, "method")), QStringLiteral("auto_beauty"));
        // The stored copy is identical to what was sent, compared as JSON text.
        QCOMPARE(QString::fromUtf8(obs_data_get_json(storedOf(camera))), QString::fromUtf8(obs_data_get_json(sent)));

        // Two changes in a row; the last command must carry both, 70 from the slider and 1 from
        // the emptied field.
        faceSlider->setValue(70);
        smooth->setText(QString()); // an empty edit takes its slider to 1
        sent = lastCommand(camera);
        QCOMPARE(keysOf(sent), kFullShape);
        QVERIFY(!obs_data_get_bool(sent, "model_update"));
        QCOMPARE(obs_data_get_int(sent, "beauty_strength"), 70);
        QCOMPARE(obs_data_get_int(sent, "smooth_strength"), 1);
        QCOMPARE(obs_data_get_int(storedOf(camera), "smooth_strength"), 1);

        const size_t before = commandsOf(camera).size();
        // This is the switch used around a photo. It sends one command with the current strengths
        // but leaves the stored state on, so isFaceMakerOn still answers true.
        TVCBeautyPlugin::switchFaceMaker(camera, false);
        QCOMPARE(commandsOf(camera).size(), before + 1);
        sent = lastCommand(camera);
        QCOMPARE(keysOf(sent), kResendShape);
        QVERIFY(!obs_data_get_bool(sent, "enable"));
        QVERIFY(!obs_data_get_bool(sent, "model_update"));
        QCOMPARE(obs_data_get_int(sent, "beauty_strength"), 70);
        QVERIFY(obs_data_get_bool(storedOf(camera), "enable"));
        QVERIFY(TVCBeautyPlugin::isFaceMakerOn(camera));

        // A visible camera of the scene has it on: the close asks first; No keeps everything.
        {
            // Has to exist before the call, because the question is modal and blocks until it is
            // answered.
            tvc::test::ModalAnswerer answerer;
            answerer.answer = QDialogButtonBox::No;
            TVCBeautyPlugin::closeBeautyPlugin(nullptr);
        }
        QVERIFY(TVCBeautyPlugin::instance());
        QVERIFY(TVCLaboratoryManage::instance()->getLabUseState(TVCNetUrlValues::LABORATORY_NEW_BEAUTY_EFFECT_ID_ACT));
        {
            tvc::test::ModalAnswerer answerer;
            answerer.answer = QDialogButtonBox::Yes;
            TVCBeautyPlugin::closeBeautyPlugin(nullptr);
            // One question covers the whole close, however many cameras have the effect on.
            QCOMPARE(answerer.texts.size(), 1);
        }
        QVERIFY(!TVCBeautyPlugin::instance());
        QVERIFY(!TVCLaboratoryManage::instance()->getLabUseState(TVCNetUrlValues::LABORATORY_NEW_BEAUTY_EFFECT_ID_ACT));
        // The close goes to the cameras of both scenes, whether stored as on or off.
        for (obs_source_t *source : {camera, elsewhere}) {
            sent = lastCommand(source);
            QVERIFY(sent);
            QCOMPARE(keysOf(sent), kSwitchOffShape);
            QVERIFY(!obs_data_get_bool(sent, "enable"));
        }
        // The close leaves the stored state alone, so the camera still counts as on for a later
        // restore.
        QVERIFY(obs_data_get_bool(storedOf(camera), "enable"));
        // The camera elsewhere was sent nothing before the close, so its one command is the
        // switch-off.
        QCOMPARE(commandsOf(elsewhere).size(), size_t(1));
    }

    void restoreAfterCollectionLoad_data()
    {
        QTest::addColumn<bool>("laboratoryOn");
        QTest::newRow("laboratory on") << true;
        QTest::newRow("laboratory off") << false;
    }

    // Only the cameras stored as on get their command again, and only with the feature on.
    void restoreAfterCollectionLoad()
    {
        // Three cameras cover the cases: stored as on, stored as off, and nothing stored. Path and
        // update time are given to the first so that the resend can be checked for them.
        QFETCH(bool, laboratoryOn);
        storeCommand(obs_sceneitem_get_source(addCamera("Cam on")), true, 70, "/faces/model.png", 12);
        storeCommand(obs_sceneitem_get_source(addCamera("Cam off")), false, 40, "", 0);
        addCamera("Cam bare");
        const QString file = tvc::test::TestEnvironment::root() + QStringLiteral("/face-maker-collection.json");
        // Saved while the laboratory is still on; the row's state is set afterwards and applies to
        // the load.
        QVERIFY(stage.main->Save(file.toUtf8().constData()));

        tvc_set_laboratory_status(TVCNetUrlValues::LABORATORY_NEW_BEAUTY_EFFECT_ID_ACT, laboratoryOn);
        // The saved cameras go before the collection comes back: libobs destroys them on a thread
        // of its own, and one still there would be counted with the loaded camera of its name.
        stage.clearScenes();
        QVERIFY(tvc::test::waitFor([] { return !tvc::test::libobsHoldsSource(isCamera); }));
        // Clears after the old cameras are gone, so what follows comes from the load alone.
        g_commands.clear();
        stage.main->LoadSceneCollectionData(file.toUtf8().constData());
        // The load creates new sources, so the camera is looked up by name and the old pointer is
        // not used.
        OBSSourceAutoRelease on = obs_get_source_by_name("Cam on");
        QVERIFY(on);
        QVERIFY(g_commands["Cam off"].empty());
        QVERIFY(g_commands["Cam bare"].empty());
        if (!laboratoryOn) {
            QVERIFY(commandsOf(on).empty());
            return;
        }
        QCOMPARE(commandsOf(on).size(), size_t(1));
        obs_data_t *sent = lastCommand(on);
        QCOMPARE(keysOf(sent), kResendShape);
        QVERIFY(obs_data_get_bool(sent, "enable"));
        // Unlike the switch around a photo, a restore asks for the model again, since the new
        // source has not loaded it yet.
        QVERIFY(obs_data_get_bool(sent, "model_update"));
        QCOMPARE(obs_data_get_int(sent, "beauty_strength"), 70);
        QCOMPARE(obs_data_get_int(sent, "model_image_last_update_time"), 12);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(sent, "model_image_path")), QStringLiteral("/faces/model.png"));
    }

    // Hidden and non-capturing cameras are left out; the list follows the scene; an entry names
    // its item by scene and id, so a removed item resolves to nothing.
    void cameraList()
    {
        TVCBeautyPlugin *dialog = openFaceMaker();
        auto *list = dialog->findChild<TVCComboBox *>(QStringLiteral("sourceListComboBox"));
        auto *pages = dialog->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        // With no usable camera the empty page is shown, and the list holds one disabled
        // placeholder entry.
        QVERIFY(tvc::test::waitFor([&] { return pages->currentWidget()->objectName() == QStringLiteral("page_empty"); }));
        QCOMPARE(list->count(), 1);
        QVERIFY(!list->isEnabled());
        QVERIFY(!dialog->currentSource());

        obs_sceneitem_t *a = addCamera("Cam A");
        obs_sceneitem_t *hidden = addCamera("Cam hidden");
        // Two ways to be left out: a hidden item, and a visible one whose capture is reported as
        // not valid.
        obs_sceneitem_set_visible(hidden, false);
        obs_sceneitem_t *busy = addCamera("Cam busy");
        obs_source_set_capture_valid(obs_sceneitem_get_source(busy), false, 3);
        QVERIFY(tvc::test::waitFor([&] { return entryTexts(dialog) == QStringList{"Cam A"}; }));
        QVERIFY(list->isEnabled());
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("page_beauty"));

        obs_sceneitem_set_visible(hidden, true);
        // Cam hidden comes first although it was added later: the list runs from the top of the
        // scene down, and new items go on top.
        QVERIFY(tvc::test::waitFor([&] { return entryTexts(dialog) == (QStringList{"Cam hidden", "Cam A"}); }));

        const TVCSceneItemRef entry(a);
        QCOMPARE(entry.resolve().Get(), a);
        // From here the raw item pointer must not be used any more; the reference object is what
        // gets tested.
        obs_sceneitem_remove(a);
        QVERIFY(tvc::test::waitFor([&] { return entryTexts(dialog) == QStringList{"Cam hidden"}; }));
        // A new camera takes the place, which would show up if the entry resolved by position
        // instead of by id.
        addCamera("Cam later");
        QVERIFY(!entry.resolve());
        QVERIFY(!entry.source());
    }

    // One dialog: a second opening while minimised restores and activates the same one.
    void reopenRestoresTheDialog()
    {
        TVCBeautyPlugin *dialog = openFaceMaker();
        QVERIFY(tvc::test::waitForWindowExposed(dialog));
        // The second opening must find the dialog minimised, so the state is waited for before it
        // is reopened.
        dialog->showMinimized();
        QVERIFY(tvc::test::waitFor([&] { return dialog->windowState() & Qt::WindowMinimized; }));
        QCOMPARE(openFaceMaker(), dialog);
        QVERIFY(!(dialog->windowState() & Qt::WindowMinimized));
        QVERIFY(dialog->isVisible());
    }

    // Sharing needs both the same device and an active scene camera; each of the last two rows
    // breaks one of these.
    void photoCamera_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("sceneActive");
        QTest::addColumn<bool>("shared");
        QTest::newRow("a scene camera captures it") << "cam-1" << true << true;
        QTest::newRow("the scene camera is inactive") << "cam-1" << false << false;
        QTest::newRow("no scene camera has it") << "cam-2" << true << false;
    }

    // The device's scene camera when one captures it (its face maker off while previewed, its
    // owner back to the main window after), else a private camera that gets no owner after.
    void photoCamera()
    {
        QFETCH(QString, device);
        QFETCH(bool, sceneActive);
        QFETCH(bool, shared);
        // The scene camera captures cam-1 in each row; what varies is the device asked for and
        // whether the camera is active.
        obs_source_t *scene = obs_sceneitem_get_source(addCamera("Cam scene", "cam-1"));
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_bool(settings, "active", sceneActive);
        obs_source_update(scene, settings);
        // Stored as on, so a shared preview has an effect to switch off and on again.
        storeCommand(scene, true, 60, "", 0);

        // Name and window number are copied out, because the dialog and a private camera are gone
        // when they are compared.
        std::string previewed;
        qint64 dialogWindow = 0;
        {
            // The block ends the dialog's life; its closing hands back the owner and switches the
            // face maker on again.
            TVCTakePhotoView view(device);
            view.show();
            QVERIFY(tvc::test::waitFor([&] { return view.source() && view.deviceId() == device; }));
            previewed = obs_source_get_name(view.source());
            dialogWindow = qint64(view.winId());
            QCOMPARE(view.source().Get() == scene, shared);
            if (shared) {
                QCOMPARE(keysOf(lastCommand(scene)), kResendShape);
                QVERIFY(!obs_data_get_bool(lastCommand(scene), "enable"));
            } else {
                // A private source does not appear in libobs's public list, and the scene camera
                // must have been told nothing.
                QVERIFY(QString::fromStdString(previewed).startsWith(QStringLiteral("lab-take-camera-{")));
                QVERIFY(obs_obj_is_private(view.source().Get()));
                QVERIFY(commandsOf(scene).empty());
            }
        }
        const qint64 after = shared ? qint64(stage.main->winId()) : 0;
        // Exactly two owners: the dialog's window first, then the main window for a shared camera
        // or 0 for a private one. The extra parentheses keep the braces' comma from splitting the
        // macro's arguments.
        QCOMPARE(g_owners[previewed], (std::vector<qint64>{dialogWindow, after}));
        if (shared) {
            QVERIFY(obs_data_get_bool(lastCommand(scene), "enable"));
            // One command off and one on again, with the stored state untouched by either.
            QCOMPARE(commandsOf(scene).size(), size_t(2));
        }
        QVERIFY(obs_data_get_bool(storedOf(scene), "enable"));
    }

    // Take photo with the effect on: the camera's face maker goes off for the photo and on again,
    // the approved picture is saved in the model folder and sent with "model_update".
    void takeModelPhoto()
    {
        obs_source_t *camera = obs_sceneitem_get_source(addCamera("Cam photo", "cam-1"));
        TVCBeautyPlugin *dialog = openFaceMaker();
        auto *sw = dialog->findChild<QCheckBox *>(QStringLiteral("faceStatusCheckbox"));
        // Waits for the camera and for the switch to read off, so that checking it next is a real
        // change that sends a command.
        QVERIFY(tvc::test::waitFor([&] { return dialog->currentSource().Get() == camera && !sw->isChecked(); }));
        sw->setChecked(true);
        // Marks where the photo's commands begin; everything before it belongs to switching on.
        const size_t before = commandsOf(camera).size();

        QList<bool> enableWhilePreviewed;
        QTimer driver;
        // The click on the take photo button does not return until the photo dialog is done, so a
        // timer has to press the buttons inside it.
        connect(&driver, &QTimer::timeout, this, [&]() {
            auto *view = dialog->takePhotoView();
            if (!view || !view->isVisible())
                return;
            auto *ok = view->findChild<QPushButton *>(QStringLiteral("okButton"));
            auto *shot = view->findChild<QLabel *>(QStringLiteral("snapshotLabel"));
            // The first press waits for a working camera and takes the picture, the second
            // approves it. Before the first, the last command's enable value is noted.
            if (!shot->isVisible() && ok->isEnabled() && view->source()) {
                enableWhilePreviewed << obs_data_get_bool(lastCommand(camera), "enable");
                ok->click();
            } else if (shot->isVisible()) {
                ok->click();
            }
        });
        driver.start(20);
        dialog->findChild<QPushButton *>(QStringLiteral("takephotoBtn"))->click();
        driver.stop();

        // The list must not be empty, or the next check would pass without a preview ever having
        // been seen.
        QVERIFY(!enableWhilePreviewed.isEmpty());
        QVERIFY(!enableWhilePreviewed.contains(true));
        QVERIFY(tvc::test::waitFor([&] { return !dialog->takePhotoView(); }));
        // Off for the photo (the dialog's own pair and the photo dialog's), then the model photo,
        // then on again.
        const std::vector<OBSData> &sent = commandsOf(camera);
        QVERIFY(sent.size() > before);
        QCOMPARE(keysOf(sent[before]), kResendShape);
        QVERIFY(!obs_data_get_bool(sent[before], "enable"));
        obs_data_t *photo = nullptr;
        // Keeps the last command that asks for a new model, which is the one carrying the photo.
        for (size_t i = before; i < sent.size(); i++)
            if (obs_data_get_bool(sent[i], "model_update"))
                photo = sent[i];
        QVERIFY(photo);
        QCOMPARE(keysOf(photo), kFullShape);
        const QString path = QString::fromUtf8(obs_data_get_string(photo, "model_image_path"));
        QVERIFY(path.startsWith(TVCBeautyPlugin::modelImageFolder()));
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("modelImage-")));
        // The file name ends with the camera's address as a decimal number, so each camera has its
        // own model file.
        QVERIFY(path.endsWith(QStringLiteral("-%1.png").arg(quint64(quintptr(camera)))));
        QVERIFY(!QImage(path).isNull());
        QCOMPARE(QString::fromUtf8(obs_data_get_string(storedOf(camera), "model_image_path")), path);
        // Whatever was sent in between, the camera ends with the effect on, and so does the stored
        // state.
        QVERIFY(obs_data_get_bool(lastCommand(camera), "enable"));
        QVERIFY(obs_data_get_bool(storedOf(camera), "enable"));
    }

    // The camera's own beauty effect blocks the photo: only the warning, nothing sent.
    void takePhotoWhileBeautyIsOn()
    {
        obs_source_t *camera = obs_sceneitem_get_source(addCamera("Cam refused", "cam-1"));
        QVERIFY(!TVCBeautyPlugin::isBeautyEffectOn(camera));
        OBSDataAutoRelease config = obs_data_create();
        // This effect is kept in a separate private setting: an array named "beauty" whose entries
        // carry "beauty_on". One entry set to true is enough here.
        obs_data_set_bool(config, "beauty_on", true);
        OBSDataArrayAutoRelease array = obs_data_array_create();
        obs_data_array_push_back(array, config);
        OBSDataAutoRelease settings = obs_source_get_private_settings(camera);
        obs_data_set_array(settings, "beauty", array);
        QVERIFY(TVCBeautyPlugin::isBeautyEffectOn(camera));
        const QString said = QStringLiteral("laboratory.plugin.beauty.notice.beautyIsOn");
        TVCBeautyPlugin *dialog = openFaceMaker();
        auto *sw = dialog->findChild<QCheckBox *>(QStringLiteral("faceStatusCheckbox"));
        QVERIFY(tvc::test::waitFor([&] { return dialog->currentSource().Get() == camera; }));
        // The face maker is on too, so a wrong switch-off for the photo would show in the commands
        // counted from here.
        sw->setChecked(true);
        const size_t before = commandsOf(camera).size();
        // Created before the click, as the warning blocks until it is answered.
        tvc::test::ModalAnswerer answerer;
        answerer.answer = QDialogButtonBox::No;
        dialog->findChild<QPushButton *>(QStringLiteral("takephotoBtn"))->click();
        QVERIFY(answerer.said(QCoreApplication::translate("", said.toUtf8().constData())));
        QVERIFY(!dialog->takePhotoView());
        // The effect was never switched off for a photo.
        for (size_t i = before; i < commandsOf(camera).size(); i++)
            QVERIFY(obs_data_get_bool(commandsOf(camera)[i], "enable"));
    }

    // The alert column holds a text key, and empty means no alert. Values 16 to 18 are logged, 17
    // and 18 also raise an alert, and 5 is ignored altogether.
    void effectErrors_data()
    {
        QTest::addColumn<int>("msg");
        QTest::addColumn<QString>("alert"); // empty: none
        QTest::addColumn<bool>("logged");
        QTest::newRow("16: logged only") << 16 << "" << true;
        QTest::newRow("17: no face") << 17 << "laboratory.plugin.beauty.error.no.face" << true;
        QTest::newRow("18: out of range") << 18 << "laboratory.plugin.beauty.error.out.of.range" << true;
        QTest::newRow("5: not the face maker's") << 5 << "" << false;
    }

    // Only the face maker's errors count; 17 and 18 raise an alert titled with the camera's name.
    void effectErrors()
    {
        QFETCH(int, msg);
        QFETCH(QString, alert);
        QFETCH(bool, logged);
        obs_source_t *camera = obs_sceneitem_get_source(addCamera("Cam error"));
        TVCBeautyPlugin *dialog = openFaceMaker();
        QVERIFY(tvc::test::waitForWindowExposed(dialog));
        tvc::test::LogCapture log;
        tvc::test::ModalAnswerer answerer;
        // Emits the main window's own signal, so no camera has to fail. The source is identified
        // by its address as an integer.
        emit stage.main->beautyErroroccurred(qlonglong(quintptr(camera)), QStringLiteral("Cam error"), msg, 3);
        // Checks both directions: the line must be there for the face maker's errors and absent
        // for the others.
        QCOMPARE(log.contains(QStringLiteral("[NEW Beauty effect] error occurred with msg: %1").arg(msg), "main/beauty_plugin"),
                 logged);
        if (alert.isEmpty()) {
            QVERIFY(answerer.texts.isEmpty());
        } else {
            QCOMPARE(answerer.texts.size(), 1);
            QVERIFY(answerer.said(QStringLiteral("Cam error")));
            QVERIFY(answerer.said(QCoreApplication::translate("", alert.toUtf8().constData())));
        }
    }

    // Covers 1 to 5: 2 and 4 share the not found text, 3 has its own, and 1 and 5 give the general
    // error.
    void captureStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("2 not found") << 2 << "laboratory.plugin.takecamera.camera.notfound";
        QTest::newRow("4 not found") << 4 << "laboratory.plugin.takecamera.camera.notfound";
        QTest::newRow("3 in use") << 3 << "laboratory.plugin.takecamera.camera.beusing";
        QTest::newRow("1 error") << 1 << "laboratory.plugin.takecamera.camera.error";
        QTest::newRow("5 error") << 5 << "laboratory.plugin.takecamera.camera.error";
    }

    // A camera that cannot capture covers the preview with its reason and keeps OK off; Cancel in
    // live mode rejects and hands nothing out.
    void captureStates()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        // No scene camera has cam-2, so the dialog creates a private one and nothing else changes
        // its state.
        TVCTakePhotoView view(QStringLiteral("cam-2"));
        view.show();
        auto *ok = view.findChild<QPushButton *>(QStringLiteral("okButton"));
        auto *mask = view.findChild<QLabel *>(QStringLiteral("cameraUninitMaskText"));
        // OK must be enabled first; otherwise finding it off later would prove nothing about the
        // state.
        QVERIFY(tvc::test::waitFor([&] { return view.source() && ok->isEnabled(); }));
        obs_source_set_capture_valid(view.source(), false, state);
        QVERIFY(tvc::test::waitFor([&] { return !ok->isEnabled(); }));
        QCOMPARE(mask->text(), takePhotoText(text.toUtf8().constData()));
        QVERIFY(mask->isVisible());
        QSignalSpy finished(&view, &TVCTakePhotoView::snapshotFinished);
        view.findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        QCOMPARE(view.result(), int(QDialog::Rejected));
        // Rejecting gives out no picture at all, not even an empty one.
        QCOMPARE(finished.count(), 0);
    }

    // The mask is the graphics thread's own: made while another thread holds the context, the
    // dialog still draws it over the camera's picture once the context is free.
    void maskWhileTheContextIsHeldElsewhere()
    {
        // A plain green square over a red camera: each pixel then tells which of the two was drawn
        // on top.
        const QString maskFile = tvc::test::TestEnvironment::root() + QStringLiteral("/mask-held.png");
        QImage mask(40, 40, QImage::Format_ARGB32);
        mask.fill(QColor(0, 255, 0));
        QVERIFY(mask.save(maskFile));
        TVCTakePhotoView::setMaskImagePath(maskFile);
        ContextHeldElsewhere elsewhere;
        // If the context was not taken, the rest would pass without testing anything.
        QVERIFY(elsewhere.held());
        // Constructed while the context is held, as that is when the mask is prepared. The path is
        // cleared right after, so this dialog already has its mask and later ones get none.
        TVCTakePhotoView view(QStringLiteral("cam-2"));
        elsewhere.release();
        TVCTakePhotoView::setMaskImagePath(QString());

        view.show();
        auto *ok = view.findChild<QPushButton *>(QStringLiteral("okButton"));
        auto *preview = view.findChild<TVCQTDisplay *>(QStringLiteral("preview"));
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        QVERIFY(tvc::test::waitFor([&] { return ok->isEnabled() && preview->GetDisplay(); }));
        // Atomic because the draw callback counts on libobs's graphics thread while the test reads
        // it here.
        std::atomic<int> draws{0};
        // Captures nothing, so it converts to a plain function pointer. Adding and removing must
        // pass the same function and data to match.
        const auto counter = [](void *data, uint32_t, uint32_t) { ++*static_cast<std::atomic<int> *>(data); };
        obs_display_add_draw_callback(preview->GetDisplay(), counter, &draws);
        // A few finished frames make sure that the picture and mask are drawn before the screen is
        // read.
        QVERIFY(tvc::test::waitFor([&] { return draws > 3; }));
        // Removed before the counter goes out of scope, since the callback holds its address.
        obs_display_remove_draw_callback(preview->GetDisplay(), counter, &draws);

        const QPoint middle = preview->mapTo(&view, preview->rect().center());
        // libobs draws into the native window, so the pixels are taken from the screen instead of
        // from Qt's own painting.
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(view.winId()).toImage();
        QCOMPARE(QColor(screen.pixel(middle)).name(), QStringLiteral("#00ff00"));
        // The camera's red beside the mask.
        const QRect picture = TVCTakePhotoView::fitRect(preview->size(), QSize(320, 240));
        // Three pixels inside the picture's left edge at half height, which the mask in the middle
        // does not cover.
        const QPoint side = preview->mapTo(&view, QPoint(picture.left() + 3, picture.center().y()));
        QCOMPARE(QColor(screen.pixel(side)).name(), QStringLiteral("#ff0000"));
    }

    // The preview shows the mask over the picture; the snapshot is the display's pixels without
    // it; two presses before a frame give one snapshot, and approving hands it out once.
    void snapshotWithoutMask()
    {
        const QString maskFile = tvc::test::TestEnvironment::root() + QStringLiteral("/mask.png");
        QImage mask(40, 40, QImage::Format_ARGB32);
        mask.fill(QColor(0, 255, 0));
        QVERIFY(mask.save(maskFile));
        // Stays set until the end of this test, so the snapshot is taken while a mask is in use.
        TVCTakePhotoView::setMaskImagePath(maskFile);

        TVCTakePhotoView view(QStringLiteral("cam-2"));
        view.show();
        auto *ok = view.findChild<QPushButton *>(QStringLiteral("okButton"));
        auto *preview = view.findChild<TVCQTDisplay *>(QStringLiteral("preview"));
        auto *shot = view.findChild<QLabel *>(QStringLiteral("snapshotLabel"));
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        QVERIFY(tvc::test::waitFor([&] { return ok->isEnabled() && preview->GetDisplay(); }));
        std::atomic<int> draws{0};
        const auto counter = [](void *data, uint32_t, uint32_t) { ++*static_cast<std::atomic<int> *>(data); };
        obs_display_add_draw_callback(preview->GetDisplay(), counter, &draws);
        // Without drawn frames the grab below could read an empty window.
        QVERIFY(tvc::test::waitFor([&] { return draws > 3; }));

        // The screen: green mask over the middle of the red picture.
        const QPoint middle = preview->mapTo(&view, preview->rect().center());
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(view.winId()).toImage();
        screen.save(tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/take-photo-dialog.png"));
        QCOMPARE(QColor(screen.pixel(middle)).name(), QStringLiteral("#00ff00"));

        // Set up before the first press, so a picture handed out too early would be counted.
        QSignalSpy finished(&view, &TVCTakePhotoView::snapshotFinished);
        // No events are handled between the two presses, so both come before a snapshot can be
        // shown, and the second must not count as approval.
        ok->click();
        ok->click();
        QVERIFY(tvc::test::waitFor([&] { return shot->isVisible(); }));
        QCOMPARE(ok->text(), takePhotoText("laboratory.plugin.takecamera.apply"));
        const QImage image = shot->pixmap(Qt::ReturnByValue).toImage();
        // The snapshot has the display's physical pixels, which can be more than the widget's
        // logical size on a scaled screen.
        QCOMPARE(image.size(), TVCQTDisplay::GetPixelSize(preview));
        const QRect picture = TVCTakePhotoView::fitRect(image.size(), QSize(320, 240));
        // The same middle that was green on the screen must be the camera's red in the snapshot.
        QCOMPARE(QColor(image.pixel(picture.center())).name(), QStringLiteral("#ff0000"));
        // Counts over the whole image, not just the centre. Mask pixels have a green value of 255
        // and camera pixels 0, so 128 separates them clearly.
        int green = 0;
        for (int y = 0; y < image.height(); y++)
            for (int x = 0; x < image.width(); x++)
                green += QColor(image.pixel(x, y)).green() > 128;
        QCOMPARE(green, 0);
        // No second snapshot follows in later frames.
        const qint64 key = shot->pixmap(Qt::ReturnByValue).cacheKey();
        // Five further frames give a pending second request time to be carried out. A new snapshot
        // would put a pixmap with another cache key into the label.
        const int seen = draws;
        QVERIFY(tvc::test::waitFor([&] { return draws > seen + 5; }));
        QCoreApplication::processEvents();
        QCOMPARE(shot->pixmap(Qt::ReturnByValue).cacheKey(), key);
        // Showing the snapshot hands nothing out yet; that takes the approving press below.
        QCOMPARE(finished.count(), 0);

        ok->click();
        QCOMPARE(finished.count(), 1);
        // Converted first, because images in different formats can compare unequal even when their
        // pixels agree.
        QCOMPARE(finished.at(0).at(0).value<QImage>().convertToFormat(image.format()), image);
        // The signal is checked right after the press, while the dialog's result is waited for.
        QVERIFY(tvc::test::waitFor([&] { return view.result() == QDialog::Accepted; }));
        obs_display_remove_draw_callback(preview->GetDisplay(), counter, &draws);
        // The path is a static setting, so it is cleared for dialogs created later.
        TVCTakePhotoView::setMaskImagePath(QString());
    }
};

// The moc output follows because the Q_OBJECT class is defined in this source file.
TVC_TEST_MAIN_STUDIO(tst_face_maker)

#include "tst_face_maker.moc"
