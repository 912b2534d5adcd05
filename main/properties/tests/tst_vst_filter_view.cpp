// The VST view against a fake "vst_filter" registered here: the plug-in scan of $VST_PATH, names
// with "=" and capital extensions, entry 0, the state table from "vst_state_changed", the state
// query on reopening, the interface button and Defaults.

#include "FiltersTestSupport.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"

#include "TVCApp.h"
#include "TVCVstFilterView.h"
#include "obs-ext.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The answer the fake filter gives when the view calls get_vst_state. init() resets both values
// before each test, so a test that expects a state straight after opening must set them before it
// calls open().
std::string g_reportedPath;
int g_reportedState = 0;
// Not reset by init(), so a test compares it with the value read just before its own click.
std::atomic<int> g_interfaceClicks{0};

// Registers the smallest audio filter the view can work with: one signal, one procedure and one
// button, all found by their names as strings. libobs must already be running, which is why
// initTestCase() calls this after startObs().
void registerFakeVst()
{
    obs_source_info info = {};
    info.id = "vst_filter";
    info.type = OBS_SOURCE_TYPE_FILTER;
    info.output_flags = OBS_SOURCE_AUDIO;
    info.get_name = [](void *) { return "fake VST"; };
    info.create = [](obs_data_t *, obs_source_t *source) -> void * {
        // libobs ignores a signal name that was not declared on the handler, so without this line
        // a connection would fail and emitState() would reach nobody.
        signal_handler_add(obs_source_get_signal_handler(source),
                           "void vst_state_changed(ptr source, string vst_path, int vst_state)");
        // The procedure fills the data object the caller passes in. That object is borrowed, so it
        // must not be released here.
        proc_handler_add(obs_source_get_proc_handler(source), "void get_vst_state(ptr data)",
                         [](void *, calldata_t *cd) {
                             auto *record = static_cast<obs_data_t *>(calldata_ptr(cd, "data"));
                             obs_data_set_string(record, "vst_path", g_reportedPath.c_str());
                             obs_data_set_int(record, "vst_state", g_reportedState);
                         },
                         nullptr);
        // The source pointer stands in for the filter's private data. A null return would count as
        // a failed creation, and as nothing is allocated, destroy has nothing to free.
        return source;
    };
    info.destroy = [](void *) {};
    info.filter_audio = [](void *, obs_audio_data *audio) { return audio; };
    info.get_properties = [](void *) {
        obs_properties_t *properties = obs_properties_create();
        obs_properties_add_button(properties, "open_vst_settings", "Open", [](obs_properties_t *, obs_property_t *, void *) {
            ++g_interfaceClicks;
            // False tells libobs that the click changed no property, so no refresh of the
            // properties follows.
            return false;
        });
        return properties;
    };
    obs_register_source(&info);
}

// Creates an empty file together with its folders. A failed QVERIFY leaves only this helper: the
// caller goes on, with the test already marked as failed.
void touch(const QString &path)
{
    // QFile does not create folders, and some of the files lie in sub-folders such as "deep/er".
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Raises one report on filter's signal handler. reporter is the source named inside the report and
// may be a different one, so a test can send a report about another filter to the handler the view
// listens on. After the join the signal callbacks have run, but work they queued for the main
// thread still waits for the event loop.
void emitState(obs_source_t *filter, obs_source_t *reporter, const QString &path, int state)
{
    // libobs raises the signal on its own threads.
    std::thread thread([filter, reporter, path, state] {
        calldata_t cd;
        calldata_init(&cd);
        calldata_set_ptr(&cd, "source", reporter);
        calldata_set_string(&cd, "vst_path", path.toUtf8().constData());
        calldata_set_int(&cd, "vst_state", state);
        signal_handler_signal(obs_source_get_signal_handler(filter), "vst_state_changed", &cd);
        calldata_free(&cd);
    });
    thread.join();
}

} // namespace

// Each view is a local variable of its test, so it is gone before init() replaces the filter it
// shows.
class VstFilterViewTest : public QObject {
    Q_OBJECT

    QTemporaryDir program;
    QTemporaryDir plugins;
    // Replaced by init() for each test function and each data row; assigning a new source releases
    // the old one.
    OBSSourceAutoRelease filter;

    QString plugin(const QString &relative) const { return plugins.filePath(relative); }

    // Finds a widget of the view by type and object name. A miss ends the whole run through
    // qFatal, because the callers use the pointer without a check.
    template<typename T> static T *child(QWidget *view, const char *name)
    {
        T *widget = view->findChild<T *>(QString::fromLatin1(name));
        if (!widget) {
            qFatal("no %s", name);
        }
        return widget;
    }

    // Opens the view on the filter's live settings: obs_source_get_settings() returns a new
    // reference to the same object, not a copy, so what the view writes can be read back from the
    // filter.
    std::unique_ptr<TVCVstFilterView> open()
    {
        OBSDataAutoRelease settings = obs_source_get_settings(filter);
        // Get() lends the pointer, and OBSSource adds a reference of its own, so the test's
        // reference stays with the member.
        auto view = std::make_unique<TVCVstFilterView>(settings, OBSSource(filter.Get()));
        view->show();
        return view;
    }

private slots:
    // The order counts: the program data folder is chosen before libobs starts, and the fake type
    // is registered after it.
    void initTestCase()
    {
        QVERIFY(filters_test::useProgramData(program.path()));
        QVERIFY(filters_test::startObs());
        registerFakeVst();
        // b is created before a, so the order a, b that listsPlugins() expects cannot come from
        // the order of creation.
        touch(plugin("b/Echo.so"));
        touch(plugin("a/Echo.so"));
        touch(plugin("Reverb=Hall.so"));
        // This file has to be listed and readme.txt has to be left out, which checks that the
        // extension is matched in any case but is still required.
        touch(plugin("deep/er/LOUD.SO"));
        touch(plugin("readme.txt"));
        // The variable holds for the whole process, so setting it once before the first view opens
        // covers all the tests.
        qputenv("VST_PATH", plugins.path().toUtf8());
    }

    void cleanupTestCase()
    {
        // The last filter must be released while libobs still runs. Left to the member's
        // destructor, that would happen after the shutdown.
        filter = nullptr;
        tvc::test::shutdownObs();
    }

    void init()
    {
        // A new source without settings, so no plug-in chosen by an earlier test or data row is
        // carried over.
        filter = obs_source_create("vst_filter", "VST", nullptr, nullptr);
        QVERIFY(filter);
        g_reportedPath.clear();
        g_reportedState = 0;
    }

    void fileNames_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("full path") << QByteArray("/usr/lib/vst/Echo.so") << 260 << QByteArray("Echo.so");
        QTest::newRow("bare name") << QByteArray("Echo.so") << 260 << QByteArray("Echo.so");
        QTest::newRow("folder") << QByteArray("/usr/lib/vst/") << 260 << QByteArray("");
        // size includes the terminating zero: of 7 bytes, 6 are left for text, so
        // "Reverberation.so" becomes "Reverb".
        QTest::newRow("cut to the buffer") << QByteArray("/vst/Reverberation.so") << 7 << QByteArray("Reverb");
        QTest::newRow("no path") << QByteArray() << 260 << QByteArray("");
    }

    // The file name that the state log names.
    void fileNames()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, size);
        QFETCH(QByteArray, name);
        char buffer[260];
        // Filled with x so that a call that writes nothing cannot pass for the empty name that two
        // of the rows expect.
        std::memset(buffer, 'x', sizeof(buffer));
        // constData() of a null QByteArray points to an empty string, so the null argument has to
        // be made by hand.
        os_extract_file_name(path.isNull() ? nullptr : path.constData(), buffer, size_t(size));
        QCOMPARE(QByteArray(buffer), name);
    }

    // Every shared object below the folders, named without the lower-case ".so", in the order of
    // name, "=" and path; entry 0 chooses none.
    void listsPlugins()
    {
        auto view = open();
        auto *list = child<ComboBoxWithIcon>(view.get(), "comboBox_vst_list");
        QStringList texts;
        QStringList paths;
        for (int i = 0; i < list->count(); ++i) {
            texts << list->itemText(i);
            paths << list->itemData(i).toString();
        }
        QCOMPARE(texts, (QStringList{TVCApp::LocaleText("Basic.Filter.vstfilter.view.selectplugin"), "Echo", "Echo",
                                     "LOUD.SO", "Reverb=Hall"}));
        // The texts cannot tell the two Echo entries apart; the paths show that a comes before b.
        QCOMPARE(paths, (QStringList{QString(), plugin("a/Echo.so"), plugin("b/Echo.so"), plugin("deep/er/LOUD.SO"),
                                     plugin("Reverb=Hall.so")}));

        // A name with "=" keeps its whole path.
        list->setCurrentIndex(4);
        // Read from the filter and not from the view, so this checks that the choice reached the
        // source.
        OBSDataAutoRelease settings = obs_source_get_settings(filter);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(settings, "plugin_path")), plugin("Reverb=Hall.so"));

        // Entry 0 clears the choice and hides the state.
        emitState(filter, filter, plugin("Reverb=Hall.so"), 3);
        // The report came from another thread, so the view may handle it only when the event loop
        // runs, which QTRY_VERIFY lets happen. isVisibleTo() asks whether the frame is hidden
        // inside the view, whatever the state of the window on screen.
        QTRY_VERIFY(child<QFrame>(view.get(), "frame")->isVisibleTo(view.get()));
        list->setCurrentIndex(0);
        OBSDataAutoRelease cleared = obs_source_get_settings(filter);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(cleared, "plugin_path")), QString());
        // No waiting here: the frame must be hidden by the time setCurrentIndex() has returned.
        QVERIFY(!child<QFrame>(view.get(), "frame")->isVisibleTo(view.get()));
        QVERIFY(!list->IconShown());
    }

    // In these rows state 0 alone enables the interface button and state 10 alone shows the
    // loading label; the others expect the warning.
    void stateTable_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("tipKey");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<bool>("interface");
        QTest::addColumn<bool>("loading");
        QTest::newRow("checking") << 10 << "Basic.Filter.vstfilter.state.checking" << false << false << true;
        QTest::newRow("available") << 0 << "Basic.Filter.vstfilter.state.available" << false << true << false;
        QTest::newRow("architecture") << 1 << "Basic.Filter.vstfilter.state.invalidarch" << true << false << false;
        QTest::newRow("no effect") << 2 << "Basic.Filter.vstfilter.state.effectunsupport" << true << false << false;
        QTest::newRow("timeout") << 3 << "Basic.Filter.vstfilter.state.timeout" << true << false << false;
        QTest::newRow("unstable 4") << 4 << "Basic.Filter.vstfilter.state.unstable" << true << false << false;
        QTest::newRow("unstable 11") << 11 << "Basic.Filter.vstfilter.state.unstable" << true << false << false;
        QTest::newRow("not vst") << 5 << "Basic.Filter.vstfilter.state.notvst" << true << false << false;
        QTest::newRow("channels") << 6 << "Basic.Filter.vstfilter.state.channelunsupport" << true << false << false;
        QTest::newRow("load failed") << 7 << "Basic.Filter.vstfilter.state.dllloadfaild" << true << false << false;
        QTest::newRow("unknown error") << 8 << "Basic.Filter.vstfilter.state.unknownerror" << true << false << false;
        // A number without a text of its own: the frame and the warning still appear, but the tip
        // is empty.
        QTest::newRow("other") << 42 << "" << true << false << false;
    }

    // What the view shows for each state the filter reports for the chosen plug-in.
    void stateTable()
    {
        QFETCH(int, state);
        QFETCH(QString, tipKey);
        QFETCH(bool, warning);
        QFETCH(bool, interface);
        QFETCH(bool, loading);
        auto view = open();
        auto *list = child<ComboBoxWithIcon>(view.get(), "comboBox_vst_list");
        // Entry 1 is a/Echo.so, after the prompt at 0. The report below has to name the same path,
        // since reports for another plug-in change nothing shown.
        list->setCurrentIndex(1);
        auto *tips = child<QLabel>(view.get(), "label_vst_tips");
        emitState(filter, filter, plugin("a/Echo.so"), state);
        QTRY_VERIFY(child<QFrame>(view.get(), "frame")->isVisibleTo(view.get()));
        // An empty key stands for an empty label and must not be looked up as a text.
        QCOMPARE(tips->text(), tipKey.isEmpty() ? QString() : TVCApp::LocaleText(tipKey.toUtf8().constData()));
        QCOMPARE(tips->property("warning").toBool(), warning);
        QCOMPARE(list->IconShown(), warning);
        QCOMPARE(child<QPushButton>(view.get(), "btn_vst_interface")->isEnabled(), interface);
        QCOMPARE(child<QLabel>(view.get(), "label_loading")->isVisibleTo(view.get()), loading);
    }

    // Reports for another filter are ignored; those for another plug-in change nothing shown.
    void foreignReportsIgnored()
    {
        auto view = open();
        auto *list = child<ComboBoxWithIcon>(view.get(), "comboBox_vst_list");
        list->setCurrentIndex(1);
        OBSSourceAutoRelease other = obs_source_create("vst_filter", "Other VST", nullptr, nullptr);
        // The path fits the chosen entry, but the report names another filter as its source.
        emitState(filter, other, plugin("a/Echo.so"), 0);
        // The source fits, but the path is that of entry 2 while entry 1 is chosen.
        emitState(filter, filter, plugin("b/Echo.so"), 0);
        // This report fits both the filter and the chosen entry, so the checks below expect state
        // 5: the warning icon and a disabled button.
        emitState(filter, filter, plugin("a/Echo.so"), 5);
        QTRY_VERIFY(child<QFrame>(view.get(), "frame")->isVisibleTo(view.get()));
        QVERIFY(list->IconShown());
        QVERIFY(!child<QPushButton>(view.get(), "btn_vst_interface")->isEnabled());
    }

    // Reopening on an available plug-in selects it and shows its state from the filter's answer;
    // the interface button presses the filter's button; Defaults resets filter and view.
    void reopenInterfaceAndDefaults()
    {
        // The choice is stored before a view exists, as it would be for a filter loaded with its
        // settings.
        OBSDataAutoRelease chosen = obs_data_create();
        obs_data_set_string(chosen, "plugin_path", plugin("deep/er/LOUD.SO").toUtf8().constData());
        obs_data_set_bool(chosen, "open_when_active_vst_settings", true);
        obs_source_update(filter, chosen);
        // No signal is raised in this test, so the state shown after opening has to come from the
        // answer prepared here.
        g_reportedPath = plugin("deep/er/LOUD.SO").toStdString();
        g_reportedState = 0;

        auto view = open();
        auto *list = child<ComboBoxWithIcon>(view.get(), "comboBox_vst_list");
        // Entry 0 is the prompt, 1 and 2 are the two Echo files, and 3 is LOUD.SO.
        QCOMPARE(list->currentIndex(), 3);
        QVERIFY(child<QCheckBox>(view.get(), "checkBox_open_when_activate")->isChecked());
        auto *button = child<QPushButton>(view.get(), "btn_vst_interface");
        QVERIFY(button->isEnabled());
        QCOMPARE(child<QLabel>(view.get(), "label_vst_tips")->text(),
                 TVCApp::LocaleText("Basic.Filter.vstfilter.state.available"));

        const int clicks = g_interfaceClicks;
        button->click();
        QCOMPARE(g_interfaceClicks.load(), clicks + 1);

        // The box was checked from the settings, so one click turns it off and must write false
        // back.
        child<QCheckBox>(view.get(), "checkBox_open_when_activate")->click();
        OBSDataAutoRelease toggled = obs_source_get_settings(filter);
        QVERIFY(!obs_data_get_bool(toggled, "open_when_active_vst_settings"));

        // The filters window clears the settings before the view resets.
        OBSDataAutoRelease settings = obs_source_get_settings(filter);
        // This empties the filter's own settings, as the reference is to the live object; the
        // reset that follows therefore finds no chosen plug-in.
        obs_data_clear(settings);
        view->ResetPluginState();
        QCOMPARE(list->currentIndex(), 0);
        QVERIFY(!child<QFrame>(view.get(), "frame")->isVisibleTo(view.get()));
        QVERIFY(!button->isEnabled());
    }
};

// The test class is defined in a .cpp file, so the moc output must be included below for its
// meta-object to be compiled.
TVC_TEST_MAIN_STUDIO(VstFilterViewTest)
#include "tst_vst_filter_view.moc"
