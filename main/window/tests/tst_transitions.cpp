// Scene switching, transitions, the transitions dialog and studio mode under real libobs with the
// stock transitions: what output channel 0 shows, the events on the way, the widgets' state, the
// scene's own transition, fade to black, and the program display.
#include "NameDialog.h"
#include "../../frame/tests/GlReadPixels.h"
#include "ObsStockModule.h"
#include "ObsTestVideo.h"
#include "SourceTree.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicForm.h"
#include "TVCBasicPreview.h"
#include "TVCComboBox.h"
#include "TVCPreviewTitle.h"
#include "TVCProjector.h"
#include "TVCQTDisplay.h"
#include "TVCSceneListView.h"
#include "TVCSceneTransitionsView.h"
#include "TVCStudioAPI.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "user-dirs.h"
#include "TestWindowWait.h"

#include <obs.hpp>
#include <util/config-file.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <atomic>

// Drives one real main window through its switching code and judges the result from three sides:
// the source in output channel 0, the event numbers recorded by callbacks, and the state of the
// widgets. The tests start from collection(), which rebuilds the scenes and clears the records
// last, so positions in the event list count from there. Timed switches are awaited with
// settled(), which needs both a fresh event and the enabled apply button. Dialogs opened inside a
// tested call are answered by a timer that runs in the dialog's own event loop. The drawing tests
// also hook display callbacks, which hand their results to the test through atomics.
class TVCAppTestAccess {
public:
    // Has to follow the window's life by hand: set once the window exists, and set back to null
    // before the window is deleted, so the application never holds a dangling pointer.
    static void setMainWindow(TVCBasic *main) { App()->mainWindow = main; }
};

namespace {

// Answers the name dialogs in turn with the given texts (keeping what each proposed) and accepts
// every other box, keeping its labels' texts.
class NameAnswers : public QObject {
public:
    // Polls every 10 ms for a modal widget. A modal dialog blocks the test's call but keeps an
    // event loop turning, so the timer still fires and can answer from inside that call.
    NameAnswers()
    {
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (auto *dialog = qobject_cast<NameDialog *>(modal)) {
                // The edit is found by its object name, so the dialog has to keep calling it
                // userText. The text is recorded before it is replaced, which is what lets tests
                // check the proposed name.
                auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("userText"));
                proposals << edit->text();
                // With no answers left the dialog is cancelled, so a question that is asked again
                // after a refusal ends instead of blocking the test for good.
                if (m_answers.isEmpty()) {
                    dialog->reject();
                    return;
                }
                edit->setText(m_answers.takeFirst());
                dialog->accept();
                return;
            }
            QString text;
            for (QLabel *label : modal->findChildren<QLabel *>())
                text += label->text() + QLatin1Char('\n');
            // One entry per box, its labels joined by newlines. Tests filter these by a locale
            // text, so other boxes do not disturb their counts.
            warnings << text;
            auto *box = modal->findChild<QDialogButtonBox *>();
            // Ok is preferred, then the first button, then a plain close, so that a box without an
            // Ok button cannot stall the run either.
            if (QPushButton *ok = box ? box->button(QDialogButtonBox::Ok) : nullptr)
                ok->click();
            else if (box && !box->buttons().isEmpty())
                box->buttons().constFirst()->click();
            else
                modal->close();
        });
        m_timer.start(10);
    }
    // Replaces the answers that are left and forgets what was recorded, so proposals and warnings
    // count from the latest call.
    void answer(const QStringList &answers)
    {
        m_answers = answers;
        proposals.clear();
        warnings.clear();
    }
    QStringList proposals;
    QStringList warnings;

private:
    QStringList m_answers;
    QTimer m_timer;
};

// Channel 0 holds a transition and the scene sits inside it, hence two steps. Both libobs calls
// return a new reference, which the auto-release types drop. The result is null when the channel
// is empty and also when the transition shows nothing, as after a fade to black.
OBSSourceAutoRelease shownByProgram()
{
    OBSSourceAutoRelease output = obs_get_output_source(0);
    return output ? obs_transition_get_active_source(output) : nullptr;
}

// Runs on libobs's graphics thread while the test reads the counter on its own, so the counter is
// atomic.
void countFrame(void *data, uint32_t, uint32_t)
{
    ++*static_cast<std::atomic<int> *>(data);
}

// The program display's next frame, drawn by the program view's callback (2) or by libobs's main
// texture under a viewport of the program rectangle (1), read back before it is shown.
struct ProgramReader {
    TVCBasic *main = nullptr;
    tvc::test::ReadPixels readPixels = nullptr;
    // The handshake between the two threads: the test stores a mode, the draw callback fills the
    // image and then stores 0. The image may only be read once this is 0 again.
    std::atomic<int> pending{0};
    QImage image;

    static void draw(void *param, uint32_t cx, uint32_t cy)
    {
        auto *reader = static_cast<ProgramReader *>(param);
        const int mode = reader->pending.load();
        obs_video_info ovi;
        // Without video the request stays pending, and the waiting test runs into its timeout.
        if (!mode || !obs_get_video_info(&ovi))
            return;
        if (mode == 2) {
            // Calls the very function that is normally registered on the display, with the same
            // arguments, so the real drawing is what gets measured.
            TVCBasic::RenderProgram(reader->main, cx, cy);
        } else {
            const QRect program = reader->main->programRect();
            gs_viewport_push();
            gs_projection_push();
            // Maps the whole canvas onto the viewport set next. Viewport and projection are pushed
            // before and popped after, so the display's own state is the same when the pixels are
            // read.
            gs_ortho(0.0f, float(ovi.base_width), 0.0f, float(ovi.base_height), -100.0f, 100.0f);
            gs_set_viewport(program.x(), program.y(), program.width(), program.height());
            obs_render_main_texture_src_color_only();
            gs_projection_pop();
            gs_viewport_pop();
        }
        // GL_RGBA, GL_UNSIGNED_BYTE, bottom row first.
        QImage image(int(cx), int(cy), QImage::Format_RGBA8888);
        // Four bytes a pixel leave no padding at the row ends, so the image's buffer can be filled
        // directly. The flip that follows puts the top row first, so pixel(x, y) uses the same
        // coordinates as the program rectangle.
        reader->readPixels(0, 0, int(cx), int(cy), 0x1908, 0x1401, image.bits());
        reader->image = image.mirrored();
        // Must stay the last step: it tells the test that the image is complete.
        reader->pending = 0;
    }
};

// A null source gives an empty string, so a comparison with an expected name fails readably. The
// name is copied, so a temporary reference may be passed in.
QString name(obs_source_t *source)
{
    return source ? QString::fromUtf8(obs_source_get_name(source)) : QString();
}

} // namespace

class tst_transitions : public QObject {
    Q_OBJECT

    TVCBasic *main = nullptr;
    // Stays for the whole run: closing a properties window may ask too.
    NameAnswers answers;
    // Event numbers in order of arrival. The list of button states grows in the same callback, so
    // entry i of one belongs to entry i of the other. The extension events come through a second
    // callback that keeps only their arguments.
    QList<int> events;
    QList<QVariantList> extended;
    // Whether the apply button was enabled when each event came.
    QList<bool> applyEnabledAt;

    TVCSceneListView *panel() const { return main->form()->scenesFrame; }
    TVCSceneTransitionsView *dialog() const { return panel()->GetTransitionsView(); }
    QPushButton *applyButton() const { return main->form()->previewTitle->transitionButton(); }
    // The caller owns the returned reference. Keeping it alive keeps the scene alive too, which
    // matters in tests that remove a scene or load a collection.
    OBSSourceAutoRelease scene(const char *sceneName) { return obs_get_source_by_name(sceneName); }

    // A fresh collection with the default transitions and the scenes A and B, A on air.
    void collection(const char *transition = "Fade", int duration = 100)
    {
        // A failed check returns from a test at once, so an earlier test may have left studio mode
        // on.
        main->SetPreviewProgramMode(false);
        main->CreateDefaultScene(false);
        for (const char *sceneName : {"A", "B"}) {
            OBSSceneAutoRelease created = obs_scene_create(sceneName);
            Q_UNUSED(created)
        }
        // Delivers calls that were queued while the scenes were created, before a transition and a
        // current scene are chosen.
        QCoreApplication::sendPostedEvents();
        dialog()->SetCurrentTransition(dialog()->FindTransition(transition));
        dialog()->SetTransitionDuration(duration);
        OBSSourceAutoRelease a = scene("A");
        // Forced, so that A is on air without waiting for a transition to run.
        main->SetCurrentScene(a, true);
        // Events queued by the switch to A have to arrive before the lists are cleared, or they
        // would show up at the head of the test's own record.
        QCoreApplication::sendPostedEvents();
        events.clear();
        extended.clear();
        applyEnabledAt.clear();
    }
    // Needs both conditions. The button alone is also enabled before a switch has begun, and event
    // 8 comes before the widgets return. An old 8 would satisfy it too early, so a test that
    // switches twice clears the events in between. Returns false when the wait runs out.
    bool settled()
    {
        return tvc::test::waitFor([&] { return applyButton()->isEnabled() && events.contains(8); });
    }

private slots:
    void initTestCase()
    {
        // Points PulseAudio at a socket path that does not exist, so the run does not depend on a
        // sound server. It is set before libobs starts, so that code started later sees it.
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
        QVERIFY(MakeUserDirs());
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(obs_startup("en-US", nullptr, nullptr));
        // A transition ends once its video and its audio have ended.
        const obs_audio_info audio = {48000, SPEAKERS_STEREO};
        QVERIFY(obs_reset_audio(&audio));
        QCOMPARE(tvc::test::resetTestVideo(), OBS_VIDEO_SUCCESS);
        // Supplies the fade, cut and swipe types; the module loaded next supplies the colour and
        // image sources that some tests put into scenes.
        QVERIFY(tvc::test::loadStockModule("obs-transitions"));
        QVERIFY(tvc::test::loadStockModule("image-source"));
        main = new TVCBasic;
        // The API object and the application are both given the window before its libobs callbacks
        // are installed and before the tests switch scenes.
        static_cast<TVCStudioAPI *>(main->api())->setMainWindow(main);
        TVCAppTestAccess::setMainWindow(main);
        main->InitTVCCallbacks();
        main->disableSaving = 0;
        main->api()->addEventCallback(
            [this](int event, const QVariantList &, void *) {
                events << event;
                applyEnabledAt << applyButton()->isEnabled();
            },
            nullptr, {});
        main->api()->addEventCallback([this](int, const QVariantList &args, void *) { extended << args; }, nullptr, {},
                                      TVCStudioAPI::EventKind::Extension);
    }

    // Goes from the inside out: scenes are released while libobs still runs, the application
    // forgets the window, the window is deleted, and libobs shuts down last.
    void cleanupTestCase()
    {
        main->SetPreviewProgramMode(false);
        main->ClearSceneData();
        TVCAppTestAccess::setMainWindow(nullptr);
        delete main;
        main = nullptr;
        tvc::test::shutdownObs();
    }

    // The order matters as well as the names: other tests pick Fade by its index 1. The last check
    // shows that channel 0 holds the transition itself and not a scene.
    void defaultTransitionsAreTheOnesWithoutProperties()
    {
        collection("Cut");
        QStringList names;
        for (int i = 0; i < dialog()->GetTransitionCount(); ++i)
            names << name(dialog()->GetTransition(i));
        QCOMPARE(names, (QStringList{"Cut", "Fade"}));
        QCOMPARE(main->GetCutTransition(), dialog()->FindTransition("Cut"));
        OBSSourceAutoRelease output = obs_get_output_source(0);
        QCOMPARE(output.Get(), dialog()->FindTransition("Cut"));
    }

    void transitionReachesTheTargetBeforeTheWidgetsReturn()
    {
        collection();
        OBSSourceAutoRelease b = scene("B");
        main->SetCurrentScene(b, false);
        // Checked with no event loop in between: the widgets are already disabled when the call
        // returns.
        QVERIFY(!applyButton()->isEnabled());
        QVERIFY(!dialog()->GetTransitionCombobox()->isEnabled());
        QVERIFY(settled());
        QCOMPARE(shownByProgram().Get(), b.Get());
        // 15 then 8, both while the widgets were still disabled.
        const int stopped = events.indexOf(15);
        // Guards the next line. Were 15 missing, indexOf would give -1, and an 8 at position 0
        // would then pass as the event right after it.
        QVERIFY(stopped >= 0);
        QCOMPARE(events.indexOf(8), stopped + 1);
        QCOMPARE(applyEnabledAt.value(stopped), false);
        QVERIFY(dialog()->GetTransitionCombobox()->isEnabled());
    }

    // Nothing is waited for here: the scene, the events and the enabled button are all in place
    // when the forced call returns. The expected pair starts at position 0 because collection()
    // clears the list last.
    void forcedSwitchSetsTheProgramAtOnce()
    {
        collection();
        OBSSourceAutoRelease b = scene("B");
        main->SetCurrentScene(b, true);
        QCOMPARE(shownByProgram().Get(), b.Get());
        QCOMPARE(events.mid(0, 2), (QList<int>{8, 28}));
        QVERIFY(applyButton()->isEnabled());
    }

    void sceneOverrideIsUsedThenUndone_data()
    {
        QTest::addColumn<QString>("override");
        QTest::addColumn<bool>("quick");
        QTest::addColumn<bool>("used");
        QTest::newRow("existing transition") << "Swipe" << false << true;
        QTest::newRow("quick transition ignores it") << "Swipe" << true << false;
        QTest::newRow("name no longer listed") << "Gone" << false << false;
    }
    // Writes the transition's name into the private settings of scene B, switches to B, and reads
    // channel 0 twice: straight after the call, to see which transition was taken, and after the
    // end, to see Fade back in place.
    void sceneOverrideIsUsedThenUndone()
    {
        QFETCH(QString, override);
        QFETCH(bool, quick);
        QFETCH(bool, used);
        collection("Fade", 100);
        answers.answer({"Swipe"});
        QVERIFY(dialog()->AddTransitionOfType("swipe_transition"));
        // Any properties window opened for the new transition is closed, so that none stays on the
        // source during the switch.
        main->ClosePropertiesWindowForSource(dialog()->FindTransition("Swipe"));
        obs_source_t *fade = dialog()->FindTransition("Fade");
        // Makes Fade the baseline again after the adding, so a Swipe in the output can only come
        // from the scene's override.
        dialog()->SetCurrentTransition(fade);
        OBSSourceAutoRelease b = scene("B");
        OBSDataAutoRelease own = obs_source_get_private_settings(b);
        obs_data_set_string(own, "transition", override.toUtf8().constData());
        events.clear();

        main->TransitionToScene(OBSSource(b.Get()), false, quick, 100);
        OBSSourceAutoRelease during = obs_get_output_source(0);
        QCOMPARE(during.Get(), used ? dialog()->FindTransition("Swipe") : fade);
        QVERIFY(settled());
        // A separate wait, since the widgets' return does not prove that the usual transition is
        // back in channel 0 yet.
        QVERIFY(tvc::test::waitFor([&] {
            OBSSourceAutoRelease after = obs_get_output_source(0);
            return after.Get() == fade;
        }));
        QCOMPARE(shownByProgram().Get(), b.Get());
    }

    void secondTransitionResetsTheFirst()
    {
        // Five seconds leave the first transition running when the second one of 50 ms begins.
        collection("Fade", 5000);
        OBSSourceAutoRelease a = scene("A");
        OBSSourceAutoRelease b = scene("B");
        main->TransitionToScene(OBSSource(b.Get()));
        // A time above zero shows that the first transition has really started; otherwise the
        // second call might interrupt nothing.
        QVERIFY(tvc::test::waitFor([&] {
            OBSSourceAutoRelease output = obs_get_output_source(0);
            return obs_transition_get_time(output) > 0.0f;
        }));
        main->TransitionToScene(OBSSource(a.Get()), false, true, 50);
        // Asks for A itself in place of settled(), as an event 8 would not tell which of the two
        // switches had ended.
        QVERIFY(tvc::test::waitFor([&] { return applyButton()->isEnabled() && shownByProgram().Get() == a.Get(); }));
        // Nothing late disables the widgets again.
        QTest::qWait(100);
        QVERIFY(applyButton()->isEnabled());
        QVERIFY(dialog()->GetTransitionCombobox()->isEnabled());
    }

    // The same call with the last argument true is made twice. After the first, the transition in
    // channel 0 has no active source, so shownByProgram() is null; after the second it has A
    // again. The events are cleared between them, so the second wait cannot end on the first one's
    // 8.
    void fadeToBlackTwiceBringsTheProgramBack()
    {
        collection("Fade", 50);
        OBSSourceAutoRelease a = scene("A");
        main->TransitionToScene(OBSSource(a.Get()), false, true, 50, true);
        QVERIFY(settled());
        QVERIFY(!shownByProgram());
        events.clear();
        main->TransitionToScene(OBSSource(a.Get()), false, true, 50, true);
        QVERIFY(settled());
        QCOMPARE(shownByProgram().Get(), a.Get());
    }

    void addingProposesAFreeNameAndRefusesTakenOnes()
    {
        collection();
        // The first adding uses up "Swipe". The second takes "Fade", is refused, and then takes
        // the padded text, which ends up as "Swipe Two".
        answers.answer({"Swipe", "Fade", "  Swipe   Two "});
        QVERIFY(dialog()->AddTransitionOfType("swipe_transition"));
        main->ClosePropertiesWindowForSource(dialog()->FindTransition("Swipe"));
        // "Fade" is taken: warned and asked again; the answer is simplified.
        QVERIFY(dialog()->AddTransitionOfType("swipe_transition"));
        main->ClosePropertiesWindowForSource(dialog()->FindTransition("Swipe Two"));
        // Only two of the three proposals are compared; the third comes from the question asked
        // again after "Fade" was refused. "Swipe (2)" is offered because "Swipe" is in the list by
        // then.
        QCOMPARE(answers.proposals.mid(0, 2), (QStringList{"Swipe", "Swipe (2)"}));
        QCOMPARE(answers.warnings.filter(TVCApp::LocaleText("NameExists.Text")).size(), 1);
        QVERIFY(dialog()->FindTransition("Swipe Two"));
        // One event 16 for each transition really added; the refused name causes none.
        QCOMPARE(events.count(16), 2);

        // Removing the current one puts the next current entry into the output.
        answers.answer({});
        obs_source_t *first = dialog()->FindTransition("Swipe");
        events.clear();
        // The list is Cut, Fade, Swipe, Swipe Two, so 4 - 2 = 2 selects Swipe. Once it is removed,
        // Swipe Two becomes current.
        dialog()->GetTransitionCombobox()->setCurrentIndex(dialog()->GetTransitionCount() - 2);
        QCOMPARE(dialog()->GetCurrentTransition().Get(), first);
        dialog()->RemoveCurrentTransition();
        QVERIFY(!dialog()->FindTransition("Swipe"));
        QVERIFY(events.contains(16));
        OBSSourceAutoRelease output = obs_get_output_source(0);
        QCOMPARE(output.Get(), dialog()->GetCurrentTransition().Get());
        QCOMPARE(name(output), QString("Swipe Two"));

        // Renaming to its own unchanged name is refused too; cancelling leaves it alone.
        answers.answer({"Swipe Two"});
        // One call covers both cases: the single answer is refused with a warning, the dialog
        // comes again, and with no answers left it is cancelled, so the result is false.
        QVERIFY(!dialog()->RenameCurrentTransition());
        QCOMPARE(answers.warnings.filter(TVCApp::LocaleText("NameExists.Text")).size(), 1);
        QCOMPARE(name(dialog()->GetCurrentTransition()), QString("Swipe Two"));
    }

    void savedTransitionsComeBackAndUnknownTypesAreSkipped()
    {
        collection();
        answers.answer({"My Swipe"});
        QVERIFY(dialog()->AddTransitionOfType("swipe_transition"));
        main->ClosePropertiesWindowForSource(dialog()->FindTransition("My Swipe"));
        OBSDataArray saved = dialog()->SaveTransitions();
        // Only the added transition is saved. The default ones are not in the array, which is why
        // they have to be made again before loading.
        QCOMPARE(obs_data_array_count(saved), size_t(1));
        OBSDataAutoRelease unknown = obs_data_create();
        obs_data_set_string(unknown, "id", "no_such_transition");
        obs_data_set_string(unknown, "name", "Nothing");
        obs_data_array_push_back(saved, unknown);

        main->ClearSceneData();
        main->InitDefaultTransitions();
        dialog()->LoadTransitions(saved, main->GetCutTransition(), 700, QStringLiteral("My Swipe"));
        // Cut, Fade and My Swipe: the entry with the unknown type adds nothing and does not stop
        // the load.
        QCOMPARE(dialog()->GetTransitionCount(), 3);
        QCOMPARE(name(dialog()->GetCurrentTransition()), QString("My Swipe"));
        QCOMPARE(dialog()->GetTransitionDuration(), 700);
        QVERIFY(extended.contains(QVariantList{700}));
        OBSSourceAutoRelease output = obs_get_output_source(0);
        QCOMPARE(name(output), QString("My Swipe"));

        // A name the list does not hold falls back.
        dialog()->LoadTransitions(nullptr, main->GetCutTransition(), 300, QStringLiteral("Missing"));
        QCOMPARE(name(dialog()->GetCurrentTransition()), QString("Cut"));
    }

    void fixedDurationTransitionHidesTheDurationRow()
    {
        collection("Cut");
        auto *spin = dialog()->GetTransitionDurationSpinBox();
        // isHidden() is used because it tells whether the widget itself was hidden; isVisible()
        // would be false for every child of a window that is not shown.
        QVERIFY(spin->isHidden());
        dialog()->GetTransitionCombobox()->setCurrentIndex(1);
        QCOMPARE(name(dialog()->GetCurrentTransition()), QString("Fade"));
        QVERIFY(!spin->isHidden());
        QVERIFY(events.contains(14));
        OBSSourceAutoRelease output = obs_get_output_source(0);
        QCOMPARE(name(output), QString("Fade"));
    }

    void perSceneMenuWritesTheScenesOwnTransition()
    {
        collection();
        std::unique_ptr<QMenu> menu(main->CreatePerSceneTransitionMenu());
        QStringList texts;
        // Separators and actions without text are left out, and a star marks the checked entry, so
        // one comparison covers names, order and the check mark.
        for (QAction *action : menu->actions())
            if (!action->isSeparator() && !action->text().isEmpty())
                texts << action->text() + (action->isChecked() ? "*" : "");
        QCOMPARE(texts, (QStringList{TVCApp::LocaleText("None") + "*", "Cut", "Fade"}));
        auto *spin = menu->findChild<QSpinBox *>();
        // The menu offers 300 for a scene without a duration of its own, although the program's
        // duration was set to 100.
        QCOMPARE(spin->value(), 300);

        // Index 2 is Fade, after None and Cut. The settings object read below is the scene's own
        // and not a copy, so it also shows the later change back to None.
        menu->actions().at(2)->trigger();
        spin->setValue(450);
        OBSSourceAutoRelease a = scene("A");
        OBSDataAutoRelease own = obs_source_get_private_settings(a);
        QCOMPARE(QString(obs_data_get_string(own, "transition")), QString("Fade"));
        QCOMPARE(obs_data_get_int(own, "transition_duration"), 450);
        menu->actions().at(0)->trigger();
        QCOMPARE(QString(obs_data_get_string(own, "transition")), QString());
    }

    void itemShowTransitionIsMadeOnceAndRemoved()
    {
        collection("Fade", 250);
        OBSSourceAutoRelease a = scene("A");
        OBSDataAutoRelease settings = obs_data_create();
        OBSSourceAutoRelease red = obs_source_create("color_source_v3", "Red", settings, nullptr);
        OBSSceneItem item = obs_scene_add(obs_scene_from_source(a), red);
        SourceTree *list = main->form()->sources;
        list->ReloadItems(obs_scene_from_source(a));
        const QModelIndex first = list->model()->index(0, 0);
        list->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
        // The selection may reach the window later than this line, and the menus built below work
        // on the current item.
        QTRY_COMPARE(main->GetCurrentSceneItem().Get(), item.Get());

        // Builds a new menu each time, triggers the entry with the given type and returns the
        // duration shown, or -1 if there is no such entry. Separators must be skipped: a missing
        // property reads as an empty string, the same as the id used for None.
        auto choose = [&](const char *id) {
            std::unique_ptr<QMenu> menu(main->CreateVisibilityTransitionMenu(true, nullptr));
            for (QAction *action : menu->actions())
                if (action->property("transition_id").toString() == QLatin1String(id) && !action->isSeparator()) {
                    action->trigger();
                    return menu->findChild<QSpinBox *>()->value();
                }
            return -1;
        };
        // No duration of its own yet: the menu shows the program's and leaves the item alone.
        {
            std::unique_ptr<QMenu> menu(main->CreateVisibilityTransitionMenu(true, nullptr));
            QCOMPARE(menu->title(), TVCApp::LocaleText("ShowTransition"));
            QCOMPARE(menu->findChild<QSpinBox *>()->value(), 250);
            QVERIFY(menu->actions().first()->isChecked());
        }
        // Building the menu only displayed 250; the item still stores 0. The 250 is written to it
        // when a type is chosen.
        QCOMPARE(obs_sceneitem_get_transition_duration(item, true), 0u);

        QCOMPARE(choose("fade_transition"), 250);
        obs_source_t *made = obs_sceneitem_get_transition(item, true);
        QVERIFY(made);
        QCOMPARE(QString(obs_source_get_id(made)), QString("fade_transition"));
        QCOMPARE(name(made), "Red " + TVCApp::LocaleText("ShowTransition"));
        QCOMPARE(obs_sceneitem_get_transition_duration(item, true), 250u);
        QVERIFY(!obs_sceneitem_get_transition(item, false));

        // The same type again keeps it; None takes it away.
        choose("fade_transition");
        // Compares pointers, so a new transition of the same type and name would fail here.
        QCOMPARE(obs_sceneitem_get_transition(item, true), made);
        choose("");
        QVERIFY(!obs_sceneitem_get_transition(item, true));
        // Empties the list so that it no longer shows items of this test's scene.
        list->ReloadItems(nullptr);
    }

    void studioModeKeepsTheProgramUntilApplied()
    {
        collection();
        OBSSourceAutoRelease a = scene("A");
        OBSSourceAutoRelease b = scene("B");
        main->SetPreviewProgramMode(true);
        QVERIFY(main->programDisplay());
        QCOMPARE(main->programDisplay()->objectName(), QString("mainPreviewDisplay"));
        QCOMPARE(main->form()->previewContainer->property("studio_mode").toString(), QString("on"));
        QVERIFY(events.contains(26));
        OBSSourceAutoRelease program = main->GetProgramSource();
        QCOMPARE(program.Get(), a.Get());
        // The program shows a private copy of A, not A itself.
        OBSSourceAutoRelease shown = shownByProgram();
        QVERIFY(shown.Get() != a.Get());
        QCOMPARE(name(shown), QString("A"));

        // In studio mode this moves only the preview: the current scene becomes B, while channel 0
        // keeps the very same source as before.
        main->SetCurrentScene(b, false);
        OBSSourceAutoRelease current = main->GetCurrentScene();
        QCOMPARE(current.Get(), b.Get());
        QCOMPARE(shownByProgram().Get(), shown.Get());
        QVERIFY(obs_source_showing(b));

        events.clear();
        main->TransitionClicked();
        QVERIFY(settled());
        program = main->GetProgramSource();
        QCOMPARE(program.Get(), b.Get());
        // Compared by name, as the program shows a copy in studio mode. After leaving the mode the
        // pointer is compared, because B itself is on air then.
        QCOMPARE(name(shownByProgram()), QString("B"));

        // The preview moves on; leaving makes the program scene current again.
        main->SetCurrentScene(a, false);
        events.clear();
        main->SetPreviewProgramMode(false);
        QVERIFY(events.contains(27));
        QVERIFY(!main->programDisplay());
        current = main->GetCurrentScene();
        QCOMPARE(current.Get(), b.Get());
        QCOMPARE(shownByProgram().Get(), b.Get());
        program = main->GetProgramSource();
        QVERIFY(!program);
    }

    void multiviewDoubleClickSendsTheSceneToTheProgram()
    {
        collection();
        config_t *config = App()->GlobalConfig();
        config_set_int(config, "BasicWindow", "MultiviewLayout", 0);
        config_set_bool(config, "BasicWindow", "MultiviewMouseSwitch", true);
        config_set_bool(config, "BasicWindow", "TransitionOnDoubleClick", true);
        main->SetPreviewProgramMode(true);
        // A weak reference lets the test see when A is destroyed without keeping it alive itself.
        OBSWeakSourceAutoRelease weakA;
        {
            OBSSourceAutoRelease a = scene("A");
            weakA = obs_source_get_weak_source(a);
        }
        OBSSourceAutoRelease b = scene("B");

        // Declared before the projectors and so destroyed after them, as their displays write to
        // it. It counts the draws of both displays together.
        std::atomic<int> frames{0};
        auto multiview = std::make_unique<TVCProjector>(nullptr, nullptr, -1, QStringLiteral("Multiview"),
                                                        ProjectorType::Multiview);
        auto preview = std::make_unique<TVCProjector>(nullptr, nullptr, -1, QStringLiteral("Preview"),
                                                      ProjectorType::Preview);
        multiview->setGeometry(0, 0, 1600, 900);
        // Beside the multiview: a covered window is never exposed.
        preview->setGeometry(1650, 0, 240, 135);
        for (TVCProjector *projector : {multiview.get(), preview.get()}) {
            projector->show();
            QVERIFY2(tvc::test::waitForWindowExposed(projector), qPrintable(projector->GetName()));
            QTRY_VERIFY(projector->GetDisplay());
            // Added after the projector's own: when it has run, the projector has drawn.
            obs_display_add_draw_callback(projector->GetDisplay(), countFrame, &frames);
        }
        QVERIFY(tvc::test::waitFor([&] { return frames >= 6; }));

        // The scenes are Scene, A, B: B is the third cell (the square canvas letterboxes them).
        QPoint cellB(-1, -1);
        // Scans the window in steps of 10 pixels until a point falls into cell 2, counted from 0:
        // Scene is 0, A is 1, B is 2. This way the test holds no cell coordinates of its own.
        for (int y = 0; y < 900 && cellB.x() < 0; y += 10)
            for (int x = 0; x < 1600 && cellB.x() < 0; x += 10)
                if (TVCProjector::SceneCellAt(0, 1.0, 1600, 900, x, y) == 2)
                    cellB = QPoint(x, y);
        QVERIFY(cellB.x() >= 0);
        // The point was computed for 1600 x 900; in a window of another size it could lie in a
        // different cell.
        QCOMPARE(multiview->size(), QSize(1600, 900));
        events.clear();
        QTest::mouseDClick(multiview.get(), Qt::LeftButton, Qt::NoModifier, cellB);
        QVERIFY(settled());
        OBSSourceAutoRelease program = main->GetProgramSource();
        QCOMPARE(program.Get(), b.Get());
        OBSSourceAutoRelease current = main->GetCurrentScene();
        QCOMPARE(current.Get(), b.Get());
        const int drawn = frames;
        // Lets the displays draw on after the switch before A is taken away from them.
        QVERIFY(tvc::test::waitFor([&] { return frames >= drawn + 6; }));

        // A, shown and drawn by both projectors before, goes once removed: they held no reference.
        {
            // A strong reference only within this block. Kept any longer, it would hold A alive
            // and the wait below could never succeed.
            OBSSourceAutoRelease a = obs_weak_source_get_source(weakA);
            obs_source_remove(a);
        }
        QVERIFY(tvc::test::waitFor([&] {
            OBSSourceAutoRelease alive = obs_weak_source_get_source(weakA);
            return !alive;
        }));
        for (TVCProjector *projector : {multiview.get(), preview.get()})
            obs_display_remove_draw_callback(projector->GetDisplay(), countFrame, &frames);
        main->SetPreviewProgramMode(false);
    }

    void collectionKeepsTheProgramSceneAndTheTransition()
    {
        collection();
        answers.answer({"Swipe"});
        QVERIFY(dialog()->AddTransitionOfType("swipe_transition"));
        main->ClosePropertiesWindowForSource(dialog()->FindTransition("Swipe"));
        dialog()->SetTransitionDuration(700);
        main->SetPreviewProgramMode(true);
        OBSSourceAutoRelease b = scene("B");
        main->SetCurrentScene(b, false);
        // Dropped before the load, or the old B would stay alive next to the one made from the
        // file.
        b = nullptr;

        QTemporaryDir dir;
        const QByteArray file = (dir.path() + "/studio.json").toUtf8();
        QVERIFY(main->Save(file.constData()));
        main->LoadSceneCollectionData(file.constData());

        OBSSourceAutoRelease program = main->GetProgramSource();
        OBSSourceAutoRelease current = main->GetCurrentScene();
        // Program and preview are on different scenes when saved, so mixing up the two on loading
        // would be noticed.
        QCOMPARE(name(program), QString("A"));
        QCOMPARE(name(current), QString("B"));
        QCOMPARE(name(shownByProgram()), QString("A"));
        QCOMPARE(name(dialog()->GetCurrentTransition()), QString("Swipe"));
        QCOMPARE(dialog()->GetTransitionCount(), 3);
        QCOMPARE(dialog()->GetTransitionDuration(), 700);
        main->SetPreviewProgramMode(false);
    }

    void studioModeShowsAPreviewTheUserDisabled()
    {
        collection();
        main->DisablePreview();
        QWidget *preview = main->form()->preview;
        QVERIFY(preview->isHidden());
        main->SetPreviewProgramMode(true);
        QVERIFY(!preview->isHidden());
        QCOMPARE(main->form()->actionStudioMode->text(), TVCApp::LocaleText("Basic.MainMenu.View.StudioModeOff"));
        main->SetPreviewProgramMode(false);
        QVERIFY(preview->isHidden());
        QCOMPARE(main->form()->actionStudioMode->text(), TVCApp::LocaleText("Basic.MainMenu.View.StudioModeOn"));
        // collection() does not turn the preview on again, so the test does it for the ones after
        // it.
        main->EnablePreview();
    }

    void programRectangleFitsTheCanvas()
    {
        collection();
        main->SetPreviewProgramMode(true);
        TVCQTDisplay *display = main->programDisplay();
        display->setFixedSize(1000, 600);
        QCOMPARE(TVCQTDisplay::GetPixelSize(display), QSize(1000, 600));
        main->ResizeProgram(1920, 1080);
        // A margin of 25 on each side leaves 950 x 550. The 16:9 canvas is wider than that, so the
        // width decides: 950 * 1080 / 1920 = 534.4, cut to 534, which centred in 600 leaves 33
        // above.
        QCOMPARE(main->programRect(), QRect(25, 33, 950, 534));
        QCOMPARE(main->programScaleValue(), 950.0f / 1920.0f);
        main->SetPreviewProgramMode(false);
    }

    // The program view places the canvas by the projection onto the pixels that a viewport of the
    // program rectangle gives, scaled (so filtered) and off the display's centre (the test canvas is
    // 64 x 64).
    void programViewDrawsWhereAViewportWould()
    {
        collection();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Gradients in red and green, a one-pixel checker in blue.
        QImage picture(97, 61, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 255 / 96, y * 255 / 60, (x + y) % 2 ? 255 : 0));
        const QString file = folder.filePath(QStringLiteral("picture.png"));
        QVERIFY(picture.save(file));
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "file", file.toUtf8().constData());
        OBSSourceAutoRelease image = obs_source_create("image_source", "picture", settings, nullptr);
        OBSSourceAutoRelease a = scene("A");
        obs_sceneitem_t *item = obs_scene_add(obs_scene_from_source(a), image);
        vec2 at;
        vec2_set(&at, 6.0f, 9.0f);
        obs_sceneitem_set_pos(item, &at);
        vec2 scaled;
        // At 0.55 the picture covers about 53 x 34 canvas units from (6, 9), so it ends near (59,
        // 43) and lies fully inside the 64 x 64 canvas.
        vec2_set(&scaled, 0.55f, 0.55f);
        obs_sceneitem_set_scale(item, &scaled);

        // The display is made once its window shows.
        main->show();
        main->SetPreviewProgramMode(true);
        // A failing check returns early; the guard still leaves studio mode and hides the window
        // for the next test.
        const auto leave = qScopeGuard([this] {
            main->SetPreviewProgramMode(false);
            main->hide();
        });
        TVCQTDisplay *display = main->programDisplay();
        display->setFixedSize(1003, 600);
        QVERIFY(tvc::test::waitFor([&] {
            display->CreateDisplay();
            return display->GetDisplay() != nullptr;
        }));
        obs_video_info ovi;
        QVERIFY(obs_get_video_info(&ovi));
        main->ResizeProgram(ovi.base_width, ovi.base_height);
        const QRect program = main->programRect();
        const float scale = main->programScaleValue();
        // At a scale near 1 hardly any filtering would take place and the comparison would prove
        // little.
        QVERIFY(std::fabs(scale - 1.0f) > 0.1f);

        ProgramReader reader;
        reader.main = main;
        reader.readPixels = tvc::test::findReadPixels();
        QVERIFY(reader.readPixels);
        obs_display_t *output = display->GetDisplay();
        // The view's own callback is taken off while the reader is on, so each frame holds only
        // the drawing that was asked for.
        obs_display_remove_draw_callback(output, TVCBasic::RenderProgram, main);
        obs_display_add_draw_callback(output, ProgramReader::draw, &reader);
        // Declared after the other guard and after the reader, so it runs first: the display still
        // exists, and the callback is gone before the reader is.
        const auto restore = qScopeGuard([&] {
            obs_display_remove_draw_callback(output, ProgramReader::draw, &reader);
            obs_display_add_draw_callback(output, TVCBasic::RenderProgram, main);
        });
        // Requests one frame in the given mode and waits up to 5 seconds for the draw callback to
        // deliver it. A null image means that none came.
        const auto frame = [&](int mode) {
            QCoreApplication::processEvents();
            reader.pending = mode;
            return QTest::qWaitFor([&] { return !reader.pending.load(); }, 5000) ? reader.image : QImage();
        };
        // Once the picture is in the main texture.
        const QPoint inPicture(program.x() + int((6 + 40 * 0.55f) * scale), program.y() + int((9 + 30 * 0.55f) * scale));
        QImage viewport;
        const bool shown = tvc::test::waitFor([&] {
            viewport = frame(1);
            // The probed point lies over picture pixel (40, 30), where green is 30 * 255 / 60 =
            // 127. Before the picture is drawn the spot is black, so 64 separates the two cases.
            return !viewport.isNull() && qGreen(viewport.pixel(inPicture)) > 64;
        });
        QVERIFY(shown);
        const QImage projected = frame(2);
        QCOMPARE(projected.size(), viewport.size());
        int worst = 0;
        QPoint where;
        for (int y = 0; y < projected.height(); ++y) {
            for (int x = 0; x < projected.width(); ++x) {
                const QRgb p = projected.pixel(x, y);
                const QRgb q = viewport.pixel(x, y);
                // The largest difference of the three colour channels decides, and the first pixel
                // that reaches the worst value is kept for the message. One level is allowed, for
                // rounding.
                const int difference = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                                 std::abs(qBlue(p) - qBlue(q))});
                if (difference > worst) {
                    worst = difference;
                    where = QPoint(x, y);
                }
            }
        }
        QVERIFY2(worst <= 1, qPrintable(QStringLiteral("%1 levels apart at %2,%3").arg(worst).arg(where.x()).arg(where.y())));
    }

    void videoResetFitsTheProgramToTheNewCanvas()
    {
        collection();
        main->SetPreviewProgramMode(true);
        TVCQTDisplay *display = main->programDisplay();
        display->setFixedSize(1000, 600);
        QCOMPARE(TVCQTDisplay::GetPixelSize(display), QSize(1000, 600));
        config_set_string(App()->GlobalConfig(), "Basic", "ProfileDir", "Untitled");
        QVERIFY(main->InitBasicConfig());
        config_t *profile = main->GetProfileConfig();
        obs_video_info before {};
        QVERIFY(obs_get_video_info(&before));
        // Base and output get the same size, so no scaling between them comes into play.
        const auto setCanvas = [profile](uint32_t cx, uint32_t cy) {
            config_set_uint(profile, "Video", "BaseCX", cx);
            config_set_uint(profile, "Video", "BaseCY", cy);
            config_set_uint(profile, "Video", "OutputCX", cx);
            config_set_uint(profile, "Video", "OutputCY", cy);
        };
        setCanvas(1920, 1080);
        // ResizeProgram is not called in this test: the reset itself has to fit the program
        // rectangle to the new canvas.
        QCOMPARE(main->ResetVideo(), OBS_VIDEO_SUCCESS);
        QCOMPARE(main->programRect(), QRect(25, 33, 950, 534));
        // A 4:3 canvas is fitted by its height.
        setCanvas(800, 600);
        QCOMPARE(main->ResetVideo(), OBS_VIDEO_SUCCESS);
        // The margins leave 950 x 550 again, but 4:3 is narrower than that, so the height decides:
        // 550 * 800 / 600 = 733.3, cut to 733. Half of it, 366, taken from the centre at 500 gives
        // 134.
        QCOMPARE(main->programRect(), QRect(134, 25, 733, 550));
        QCOMPARE(main->programScaleValue(), 550.0f / 600.0f);
        // Video settings are shared by the whole process, so the canvas found at the start is put
        // back.
        setCanvas(before.base_width, before.base_height);
        QCOMPARE(main->ResetVideo(), OBS_VIDEO_SUCCESS);
        main->SetPreviewProgramMode(false);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its generated moc code has to be included here,
// after the class is complete.
TVC_TEST_MAIN_STUDIO(tst_transitions)
#include "tst_transitions.moc"
