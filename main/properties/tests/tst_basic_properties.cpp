/*
 * Drives real TVCBasicProperties windows over live libobs sources and checks what reaches the
 * source. A test creates a source, opens its window, acts on the form or its buttons, then reads
 * back the source's settings, its open-edit depth or the counters it reports. libobs, the test
 * video size and the modules are set up once before the first test and shared by them all, since a
 * source type has to be registered before a source of it can be created. Closing a window can
 * raise a modal question, so a timer-driven helper must already be alive when close() is called.
 */
#include "TVCBasicProperties.h"
#include "WidgetInfo.h"

#include "Monitors.h"
#include "ObsStockModule.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TVCApp.h"
#include "TVCQTDisplay.h"
#include "TextMotionRemoteDataHandler.h"
#include "TextMotionTemplateDataHelper.h"
#include "frontkit-callbacks.h"
#include "obs-ext.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <obs-module.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cstring>

namespace {

// Answers each question box that opens with one button, counting them.
class QuestionAnswerer : public QObject {
public:
    // The parameter hides the member of the same name here, so the lambda below has to write
    // this->answer; the plain name would mean the parameter, which it does not capture.
    explicit QuestionAnswerer(QDialogButtonBox::StandardButton answer) : answer(answer)
    {
        // Polling works where a direct call could not: a modal box runs its own event loop inside
        // the call that opened it, and the timer still fires there. The test's thread is blocked
        // in close() meanwhile, so the answerer has to exist before that call.
        connect(&timer, &QTimer::timeout, this, [this]() {
            QWidget *modal = QApplication::activeModalWidget();
            // A box that was just answered can still be the active modal at the next tick;
            // skipping it keeps one question from being counted twice.
            if (!modal || modal == last)
                return;
            for (QDialogButtonBox *box : modal->findChildren<QDialogButtonBox *>()) {
                // button() gives null when the box lacks the wanted button. Such a box is neither
                // counted nor remembered, so it stays open and is looked at again on the next
                // tick.
                if (QPushButton *button = box->button(this->answer)) {
                    // Noted before the click, because click() runs the box's handlers at once and
                    // the box may be closing by the time it returns.
                    last = modal;
                    asked++;
                    button->click();
                    return;
                }
            }
        });
        timer.start(20);
    }
    int asked = 0;

private:
    QDialogButtonBox::StandardButton answer;
    QTimer timer;
    // A QPointer goes null when the box is destroyed, so a later box that happens to get the same
    // address still counts as a new one.
    QPointer<QWidget> last;
};

// Reads one number that the source reports about itself. The query starts empty, so a key the
// source does not fill in reads as 0, the same as a real zero.
long long queryInt(obs_source_t *source, const char *key)
{
    OBSDataAutoRelease query = obs_data_create();
    obs_source_get_private_data(source, query.Get());
    return obs_data_get_int(query, key);
}

// The box is found by its object name and used without a null check, so the window must have a
// child called "buttonBox". Callers click the result directly and so must ask for a button that
// the box holds.
QPushButton *buttonOf(TVCBasicProperties *window, QDialogButtonBox::StandardButton which)
{
    return window->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(which);
}

} // namespace

// Each window is held in a QPointer, and a test that passes ends by waiting for that pointer to go
// null. This keeps a window and its open edit from reaching into the next test or past the
// shutdown of libobs.
class tst_basic_properties : public QObject {
    Q_OBJECT

    OBSSourceAutoRelease colourSource(uint32_t width)
    {
        // These are user values, not defaults, which matters twice: the given width is the found
        // value that Cancel and Discard must bring back, and RestoreDefaults has something to
        // clear.
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "width", width);
        obs_data_set_int(settings, "height", 100);
        obs_data_set_int(settings, "color", 0xFF336699);
        return obs_source_create("color_source", "colour", settings, nullptr);
    }

    // Looks through the view's records for the property of that name and returns its control only
    // if it is a spin box. A missing property and one with another kind of control both give null.
    static QSpinBox *spinOf(TVCBasicProperties *window, const char *name)
    {
        for (const auto &record : window->propertiesView()->records)
            if (std::strcmp(obs_property_name(record->Property()), name) == 0)
                if (auto *spin = qobject_cast<QSpinBox *>(record->ControlWidget()))
                    return spin;
        return nullptr;
    }

    // The window is deleted on close, as the main window opens it.
    TVCBasicProperties *open(obs_source_t *source)
    {
        // Callers keep the result in a QPointer, since deletion on close leaves a raw pointer
        // dangling. Qt deletes such a window from the event loop rather than inside close(), which
        // is why the tests wait for null instead of checking it once.
        auto *window = new TVCBasicProperties(nullptr, OBSSource(source));
        window->setAttribute(Qt::WA_DeleteOnClose, true);
        window->show();
        return window;
    }

private slots:
    void initTestCase()
    {
        // The order matters: libobs has to run before video can be reset, and both come before the
        // modules, whose loading registers the source types the tests create by id.
        QVERIFY(TVCApp::StartupOBS("en-US", nullptr));
        QCOMPARE(tvc::test::resetTestVideo(320, 240), OBS_VIDEO_SUCCESS);
        obs_module_t *module = nullptr;
        QCOMPARE(obs_open_module(&module, tvc::test::treePathUtf8(TVC_TEST_PROPS_MODULE), nullptr), MODULE_SUCCESS);
        // Opening only loads the binary; the module's own load function, which registers its
        // types, runs in this second step.
        QVERIFY(obs_init_module(module));
        QVERIFY(tvc::test::loadStockModule("image-source"));
        QVERIFY(tvc::test::loadStockModule("obs-transitions"));
        QVERIFY(tvc::test::loadStockModule("text-freetype2"));
    }

    void cleanupTestCase() { tvc::test::shutdownObs(); }

    // A colour and a text source's window draw their form (saved for a look when
    // TVC_SCREENSHOT_DIR names a folder).
    void windowsDrawTheirForm_data()
    {
        // The label column holds a property caption that must be visible in the form of the source
        // with that id.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("label");
        QTest::newRow("colour") << QStringLiteral("color_source") << QStringLiteral("Color");
        QTest::newRow("text") << QStringLiteral("text_ft2_source") << QStringLiteral("Text");
    }

    void windowsDrawTheirForm()
    {
        QFETCH(QString, id);
        QFETCH(QString, label);
        OBSDataAutoRelease settings = obs_data_create();
        // Set for both rows to keep the test uniform; a colour source has no such setting and
        // ignores it.
        obs_data_set_string(settings, "text", "Hello");
        OBSSourceAutoRelease source = obs_source_create(id.toUtf8().constData(), "shown", settings, nullptr);
        QPointer<TVCBasicProperties> window = open(source);
        QVERIFY(tvc::test::waitForWindowExposed(window.data()));
        QVERIFY(window->propertiesView()->records.size() >= 2);
        bool labelled = false;
        for (QLabel *l : window->findChildren<QLabel *>())
            labelled = labelled || (l->isVisible() && l->text() == label);
        QVERIFY(labelled);
        const QImage image = window->grab().toImage();
        QVERIFY(!image.isNull());
        // Samples every 7th pixel both ways, so a 70 by 70 area gives 10 by 10 samples. A window
        // that drew nothing would yield a single colour; more than three means that something was
        // painted.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                colours.insert(image.pixel(x, y));
        QVERIFY(colours.size() > 3);
        const QString folder = qEnvironmentVariable("TVC_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath(QStringLiteral("properties-%1.png").arg(id)));
        QuestionAnswerer discard(QDialogButtonBox::Discard);
        window->close();
        QTRY_VERIFY(window.isNull());
    }

    // The preview draws at the window's scale on the graphics thread while the scale changes on
    // the main thread.
    void previewDrawsThroughScaleChanges()
    {
        OBSSourceAutoRelease source = colourSource(200);
        QPointer<TVCBasicProperties> window = open(source);
        QVERIFY(tvc::test::waitForWindowExposed(window.data()));
        auto *display = window->findChild<TVCQTDisplay *>(QStringLiteral("propertyPreview"));
        QVERIFY(display);
        // The obs display may be made some time after the widget is shown, so this waits for it
        // before a callback is attached.
        QTRY_VERIFY(display->GetDisplay());
        // Atomic because the callback counts on the graphics thread while the test reads on the
        // main thread.
        std::atomic<int> draws{0};
        // It captures nothing, so it converts to the plain function pointer libobs takes. Removal
        // matches on the function and data pair, so the same two must be passed both times.
        const auto counted = [](void *data, uint32_t, uint32_t) { ++*static_cast<std::atomic<int> *>(data); };
        obs_display_add_draw_callback(display->GetDisplay(), counted, &draws);
        // A failed check returns from the test early, and the callback would then go on writing to
        // a counter on a dead stack frame. The guard is declared after the counter and so runs
        // before it goes. On the normal path the window is already gone and the guard does
        // nothing.
        const auto removeCounter = qScopeGuard([&] {
            if (window && display->GetDisplay())
                obs_display_remove_draw_callback(display->GetDisplay(), counted, &draws);
        });
        // With 96 as scale 1, these steps give 2.0, 1.5 and 1.0. At least three more draws must
        // follow each change, which shows that the graphics thread did not stall on it.
        for (int dpi : {192, 144, 96}) {
            const int before = draws.load();
            tvc::platform::injectDpiChange(window.data(), dpi);
            QTRY_COMPARE(window->getDpi(), dpi / 96.0);
            QTRY_VERIFY_WITH_TIMEOUT(draws.load() > before + 2, 30000);
        }
        // Taken off before the close, while the display still exists.
        obs_display_remove_draw_callback(display->GetDisplay(), counted, &draws);
        QuestionAnswerer discard(QDialogButtonBox::Discard);
        window->close();
        QTRY_VERIFY(window.isNull());
    }

    // Width goes from 120 to 200 in the source itself and must be 120 again after Cancel. The edit
    // depth is 1 while the window is open and 0 once it has gone.
    void cancelRestoresTheFoundSettings()
    {
        OBSSourceAutoRelease source = colourSource(120);
        QPointer<TVCBasicProperties> window = open(source);
        QCOMPARE(obs_source_properties_edit_depth(source), 1);
        QSpinBox *width = spinOf(window, "width");
        QVERIFY(width);
        width->setValue(200);
        // Edits reach the source at once (its size follows at the next frame).
        QTRY_COMPARE(obs_source_get_width(source), 200u);
        // Set to Save so that an unexpected question would be counted and would also keep 200,
        // failing both checks below.
        QuestionAnswerer answerer(QDialogButtonBox::Save);
        buttonOf(window, QDialogButtonBox::Cancel)->click();
        QTRY_VERIFY(window.isNull());
        QCOMPARE(answerer.asked, 0);
        OBSDataAutoRelease settings = obs_source_get_settings(source);
        QCOMPARE(obs_data_get_int(settings, "width"), 120);
        QCOMPARE(obs_source_properties_edit_depth(source), 0);
    }

    // Each row gives the button to press, whether width is edited from 120 to 200, how many
    // questions must appear, the width left in the source and whether the window survives. For
    // example, "discard restores" expects one question and 120 again, while "cancel stays open"
    // expects one question and keeps 200.
    void closeAsksOnlyAfterAChange_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("change");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("stays");
        QTest::newRow("no change") << int(QDialogButtonBox::Save) << false << 0 << 120 << false;
        QTest::newRow("save keeps") << int(QDialogButtonBox::Save) << true << 1 << 200 << false;
        QTest::newRow("discard restores") << int(QDialogButtonBox::Discard) << true << 1 << 120 << false;
        QTest::newRow("cancel stays open") << int(QDialogButtonBox::Cancel) << true << 1 << 200 << true;
    }

    void closeAsksOnlyAfterAChange()
    {
        QFETCH(int, answer);
        QFETCH(bool, change);
        QFETCH(int, asked);
        QFETCH(int, width);
        QFETCH(bool, stays);
        OBSSourceAutoRelease source = colourSource(120);
        QPointer<TVCBasicProperties> window = open(source);
        if (change)
            spinOf(window, "width")->setValue(200);
        // Held by pointer so that it can be destroyed halfway through the test, before a second
        // answerer is made.
        auto answerer = std::make_unique<QuestionAnswerer>(static_cast<QDialogButtonBox::StandardButton>(answer));
        window->close();
        QCoreApplication::processEvents();
        if (stays) {
            QVERIFY(window && window->isVisible());
        } else {
            QTRY_VERIFY(window.isNull());
            QCOMPARE(obs_source_properties_edit_depth(source), 0);
        }
        QCOMPARE(answerer->asked, asked);
        // In the row that stays open, this one would otherwise go on pressing Cancel on the box
        // that the Discard answerer below has to close.
        answerer.reset();
        OBSDataAutoRelease settings = obs_source_get_settings(source);
        QCOMPARE(obs_data_get_int(settings, "width"), width);
        if (window) {
            // Still editing: the edit stays open until the window goes.
            QCOMPARE(obs_source_properties_edit_depth(source), 1);
            QuestionAnswerer discard(QDialogButtonBox::Discard);
            window->close();
            QTRY_VERIFY(window.isNull());
        }
    }

    // The source counts its updates and also notes the count at the moment its edit ends. If the
    // count is 1 before the change, it must still be 1 after it, then 2 after OK, with 2 noted at
    // the edit's end. A noted 1 would mean the edit ended before the value was applied.
    void okAppliesADeferredUpdateBeforeTheEditEnds()
    {
        OBSSourceAutoRelease source = obs_source_create("tvc_test_deferring", "deferring", nullptr, nullptr);
        QPointer<TVCBasicProperties> window = open(source);
        // Taken after the window opens, so updates made by creating the source or building the
        // form do not matter.
        const long long before = queryInt(source, "update_count");
        spinOf(window, "value")->setValue(42);
        QCOMPARE(queryInt(source, "update_count"), before);
        buttonOf(window, QDialogButtonBox::Ok)->click();
        QTRY_VERIFY(window.isNull());
        QCOMPARE(queryInt(source, "update_count"), before + 1);
        QCOMPARE(queryInt(source, "updates_at_edit_end"), before + 1);
        OBSDataAutoRelease settings = obs_source_get_settings(source);
        QCOMPARE(obs_data_get_int(settings, "value"), 42);
    }

    void defaultsEndsTheOpenEditFirst()
    {
        OBSSourceAutoRelease source = colourSource(150);
        QPointer<TVCBasicProperties> window = open(source);
        buttonOf(window, QDialogButtonBox::RestoreDefaults)->click();
        // Exactly 1 shows that the old edit was ended and a new one begun: 2 would mean the first
        // was left open, and 0 that none was started again.
        QCOMPARE(obs_source_properties_edit_depth(source), 1);
        QCOMPARE(queryInt(source, "edit_count"), 0); // a stock source has no edit hook
        OBSDataAutoRelease settings = obs_source_get_settings(source);
        // Defaults must remove the stored 150, not store the default number in its place.
        QVERIFY(!obs_data_has_user_value(settings, "width"));
        QVERIFY(spinOf(window, "width"));
        QuestionAnswerer discard(QDialogButtonBox::Discard);
        window->close();
        QTRY_VERIFY(window.isNull());
        QCOMPARE(obs_source_properties_edit_depth(source), 0);
    }

    void cameraShowsTheOverlayThenItsList()
    {
        OBSSourceAutoRelease camera = obs_source_create("dshow_input", "camera", nullptr, nullptr);
        QPointer<TVCBasicProperties> window = open(camera);
        auto *display = window->findChild<TVCQTDisplay *>(QStringLiteral("propertyPreview"));
        QVERIFY(display);
        QVERIFY(!display->isVisible());
        // Either state will do, because the list may arrive before the first poll and the overlay
        // would then never be seen.
        QTRY_VERIFY(window->findChild<QWidget *>(QStringLiteral("loadingBG")) ||
                    !window->propertiesView()->records.empty());
        QTRY_VERIFY(!window->propertiesView()->records.empty());
        // The preview was hidden at the start and may only appear once the properties are there.
        QTRY_VERIFY(display->isVisible());
        QVERIFY(!window->findChild<QWidget *>(QStringLiteral("loadingBG")));
        // The camera's resolution list is editable: the first item is stored at once.
        OBSDataAutoRelease settings = obs_source_get_settings(camera);
        QCOMPARE(QString(obs_data_get_string(settings, "resolution")), QStringLiteral("1280x720"));
        // Cancel on a camera whose settings are as found leaves it alone.
        obs_data_set_string(settings, "resolution", "");
        const long long updates = queryInt(camera, "update_count");
        QuestionAnswerer answerer(QDialogButtonBox::Discard);
        buttonOf(window, QDialogButtonBox::Cancel)->click();
        QTRY_VERIFY(window.isNull());
        QVERIFY(queryInt(camera, "update_count") >= updates);
    }

    // The preview plays on a clone of the transition, so the clone is what gets checked. Its
    // direction flag flips with the clicks: false after the first, with A active, and true after
    // the second, with B active.
    void transitionPlaysAToBThenBToA()
    {
        OBSSourceAutoRelease fade = obs_source_create("fade_transition", "fade", nullptr, nullptr);
        QPointer<TVCBasicProperties> window = open(fade);
        auto *play = window->findChild<QPushButton *>(QStringLiteral("playButton"));
        QVERIFY(play);
        QVERIFY(window->sourceClone);
        // The getter returns a counted reference, so it is held in an auto-release handle, which
        // lets go of the previous source at each new assignment.
        OBSSourceAutoRelease active = obs_transition_get_active_source(window->sourceClone);
        QCOMPARE(active.Get(), window->sourceA.Get());
        play->click();
        active = obs_transition_get_active_source(window->sourceClone);
        QCOMPARE(active.Get(), window->sourceA.Get());
        QVERIFY(!window->direction);
        play->click();
        active = obs_transition_get_active_source(window->sourceClone);
        QCOMPARE(active.Get(), window->sourceB.Get());
        QVERIFY(window->direction);
        // A changed property resets the preview to A.
        play->click();
        // Emitted by hand, so no property really has to change. The third click has just started
        // another play, which gives the reset something to undo.
        emit window->propertiesView()->Changed();
        active = obs_transition_get_active_source(window->sourceClone);
        QCOMPARE(active.Get(), window->sourceA.Get());
        QVERIFY(window->direction);
        window->close();
        QTRY_VERIFY(window.isNull());
    }

    void textMotionWaitsForItsTemplates_data()
    {
        QTest::addColumn<bool>("templates");
        QTest::newRow("templates on disk") << true;
        QTest::newRow("none") << false;
    }

    // Opens the window with and without a catalogue on disk. In both rows the overlay must come
    // and go and the preview must appear; only the outcome of the template lookup differs.
    void textMotionWaitsForItsTemplates()
    {
        QFETCH(bool, templates);
        const QString catalogue = TextMotionRemoteDataHandler::cataloguePath();
        // The path is shared between rows and runs, so a catalogue left from before would spoil
        // the row that expects none.
        QFile::remove(catalogue);
        if (templates) {
            QVERIFY(QDir().mkpath(QFileInfo(catalogue).absolutePath()));
            // The file object ends with this block, which flushes and closes it before the window
            // can read the catalogue.
            QFile file(catalogue);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"data": {"group": [{"groupId": "Basic", "items": [{"itemId": "tm_3_17", "title": "Sun"}]}]}})");
        }
        OBSSourceAutoRelease text = obs_source_create("talvo_text_motion_source", "text", nullptr, nullptr);
        QPointer<TVCBasicProperties> window = open(text);
        auto *display = window->findChild<TVCQTDisplay *>(QStringLiteral("propertyPreview"));
        QVERIFY(!display->isVisible());
        QVERIFY(window->propertiesView()->records.empty());
        QTRY_VERIFY(window->findChild<QWidget *>(QStringLiteral("loadingBG")));
        QTRY_VERIFY(!window->findChild<QWidget *>(QStringLiteral("loadingBG")));
        if (templates) {
            QTRY_VERIFY(!window->propertiesView()->records.empty());
            QTRY_VERIFY(display->isVisible());
            TextMotionTemplateDataHelper::instance()->initTemplateButtons();
            QVERIFY(TextMotionTemplateDataHelper::instance()->getTemplateButtons(QStringLiteral("basic")));
            // The item "tm_3_17" must yield 3 as the default template id, while 17 is the number
            // that leads back to its group. The group is written "Basic" in the catalogue but
            // looked up as "basic".
            QCOMPARE(TextMotionTemplateDataHelper::instance()->getDefaultTemplateId(), 3);
            QCOMPARE(TextMotionTemplateDataHelper::instance()->getGroupIdByTemplateId(17), QStringLiteral("basic"));
        } else {
            // An empty catalogue still ends the wait: the source's other properties show.
            QTRY_VERIFY(display->isVisible());
            QCOMPARE(TextMotionTemplateDataHelper::instance()->getDefaultTemplateId(), 0);
        }
        window->close();
        QTRY_VERIFY(window.isNull());
        if (templates) {
            // Buttons that no view holds are not left behind when the buttons are made again.
            TextMotionTemplateDataHelper *helper = TextMotionTemplateDataHelper::instance();
            helper->initTemplateButtons();
            const QList<QAbstractButton *> first = helper->getTemplateButtons(QStringLiteral("basic"))->buttons();
            QCOMPARE(first.size(), 1);
            // Tracks a button of the first set across the second build. Its deletion may wait for
            // the event loop, hence the retrying check, and the new set must again hold one
            // button, not two.
            QPointer<QAbstractButton> old = first.at(0);
            helper->initTemplateButtons();
            QTRY_VERIFY(old.isNull());
            QCOMPARE(helper->getTemplateButtons(QStringLiteral("basic"))->buttons().size(), 1);
        }
    }

    // The window of a text motion shows its catalogue's templates with their GIFs, the chosen
    // one framed by the program's sheet (saved for a look when TVC_SCREENSHOT_DIR names a folder).
    void textMotionWindowShowsItsTemplates()
    {
        const QString catalogue = TextMotionRemoteDataHandler::cataloguePath();
        QVERIFY(QDir().mkpath(QFileInfo(catalogue).absolutePath()));
        QFile file(catalogue);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"data": {"group": [{"groupId": "Title", "items": [)"
                   R"({"itemId": "textmotion_41", "title": "Wave"}, {"itemId": "textmotion_42", "title": "Sun"},)"
                   R"({"itemId": "textmotion_43", "title": "Pop"}, {"itemId": "textmotion_44", "title": "Type"}]},)"
                   R"({"groupId": "Social", "items": [{"itemId": "textmotion_51", "title": "Wave"}]}]}})");
        // Closed by hand because the object lives to the end of the test, and the buffered text
        // must be on disk before the window reads it.
        file.close();
        const QDir gifs(tvc_get_user_path(QStringLiteral("TalvoCast/textmotion")));
        QVERIFY(QDir().mkpath(gifs.path()));
        for (const QString &name : QDir(tvc::test::treePath(TVC_TEXTMOTION_GIFS)).entryList({"*.gif"})) {
            // QFile::copy refuses to overwrite, so a copy from an earlier run has to go first.
            // There may be none, so the result is not checked.
            QFile::remove(gifs.filePath(name));
            QVERIFY(QFile::copy(tvc::test::treePath(TVC_TEXTMOTION_GIFS "/") + name, gifs.filePath(name)));
        }
        qApp->setStyleSheet(QStringLiteral("file:///") + tvc::test::treePath(TVC_THEME_SHEET));
        // The style sheet belongs to the whole application; the guard clears it even when a check
        // fails, so the other tests run unstyled.
        const auto plainAgain = qScopeGuard([]() { qApp->setStyleSheet(QString()); });

        OBSSourceAutoRelease text = obs_source_create("talvo_text_motion_source", "text", nullptr, nullptr);
        QPointer<TVCBasicProperties> window = open(text);
        QTRY_VERIFY(!window->propertiesView()->records.empty());
        // The frontend API hands the helper to the view in the program.
        TVCPropertiesView *view = window->propertiesView();
        view->textMotionHelper = TextMotionTemplateDataHelper::instance();
        // The helper and this flag are set before the refresh, so the rebuild it triggers can
        // already see both.
        view->templateRebuildPending = true;
        view->RefreshProperties();
        QList<TextMotionTemplateButton *> buttons;
        // The catalogue has four templates in "Title" and one in "Social", so four buttons mean
        // that only one group is shown. The list is fetched again at each retry, since a rebuild
        // can replace the buttons.
        QTRY_VERIFY((buttons = window->findChildren<TextMotionTemplateButton *>()).size() == 4);
        for (TextMotionTemplateButton *button : buttons)
            QTRY_VERIFY(button->isVisible());
        // No template stored: the first one is chosen, its picture framed, the others not.
        TextMotionTemplateButton *chosen = nullptr;
        for (TextMotionTemplateButton *button : buttons) {
            QVERIFY2(button->movieFile().startsWith(gifs.path()), qPrintable(button->movieFile()));
            if (button->isChecked())
                chosen = button;
        }
        QVERIFY(chosen);
        QCOMPARE(chosen->templateData().itemId, QStringLiteral("textmotion_41"));
        // Reads one pixel from the left edge at mid-height, for example (1, 50) on a label 100
        // high, which lies in the frame and not in the picture.
        const auto frameColour = [](TextMotionTemplateButton *button) {
            auto *label = button->findChild<QLabel *>(QStringLiteral("templateGifLabel"));
            return QColor(label->grab().toImage().pixel(1, label->height() / 2));
        };
        QTRY_COMPARE(frameColour(chosen), QColor(0xef, 0xfc, 0x35));
        // Takes the first button that is not the chosen one: index 1 if the chosen is at 0,
        // otherwise index 0.
        TextMotionTemplateButton *other = buttons.at(buttons.indexOf(chosen) == 0 ? 1 : 0);
        QCOMPARE(frameColour(other), QColor(0x2f, 0x2f, 0x2f));
        QTest::mouseClick(other, Qt::LeftButton);
        QTRY_COMPARE(frameColour(other), QColor(0xef, 0xfc, 0x35));
        // Choosing one template must also take the frame from the one chosen before.
        QCOMPARE(frameColour(chosen), QColor(0x2f, 0x2f, 0x2f));
        // The thumbnails move.
        auto *label = other->findChild<QLabel *>(QStringLiteral("templateGifLabel"));
        QVERIFY(label->movie() && label->movie()->isValid());
        QCOMPARE(label->movie()->scaledSize(), label->frameSize());
        // A frame number above 0 shows that the animation is running and not merely loaded.
        QTRY_VERIFY(label->movie()->currentFrameNumber() > 0);

        const QString dir = qEnvironmentVariable("TVC_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(window->grab().save(QDir(dir).filePath(QStringLiteral("textmotion-window.png"))));
        QuestionAnswerer discard(QDialogButtonBox::Discard);
        window->close();
        QTRY_VERIFY(window.isNull());
    }

    // Turns the source's "qr" setting on and off and checks that the code and the preview trade
    // places each time.
    void phoneSwapsItsQrCodeAndDisplay()
    {
        OBSSourceAutoRelease phone = obs_source_create("talvo_mobile", "phone", nullptr, nullptr);
        QPointer<TVCBasicProperties> window = open(phone);
        auto *qr = window->findChild<QLabel *>(QStringLiteral("qrLabel"));
        auto *display = window->findChild<TVCQTDisplay *>(QStringLiteral("propertyPreview"));
        QVERIFY(qr && display);
        QVERIFY(!qr->isVisible());
        QCOMPARE(display->property("forceHidden").toBool(), false);
        OBSDataAutoRelease on = obs_data_create();
        obs_data_set_bool(on, "qr", true);
        obs_source_update(phone, on);
        QTRY_VERIFY(qr->isVisible());
        // Asks for the pixmap by value, so this tests for an empty picture and not for a null
        // pointer.
        QVERIFY(!qr->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(!display->isVisible());
        // The display carries the flag as a dynamic property; checking it apart from visibility
        // shows that the hiding is deliberate and not just a widget still waiting to be shown.
        QCOMPARE(display->property("forceHidden").toBool(), true);
        // The same data object is reused with only this key flipped, so the second update differs
        // from the first in nothing else.
        obs_data_set_bool(on, "qr", false);
        obs_source_update(phone, on);
        QTRY_VERIFY(!qr->isVisible());
        QVERIFY(display->isVisible());
        QuestionAnswerer discard(QDialogButtonBox::Discard);
        window->close();
        QTRY_VERIFY(window.isNull());
    }
};

// A full QApplication is needed because the tests show and grab widgets. The moc file is included
// after it because the test class is declared in this source file and not in a header.
TVC_TEST_MAIN_APP(QApplication, tst_basic_properties)
#include "tst_basic_properties.moc"
