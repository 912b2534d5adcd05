// The audio mixer under real libobs and a PulseAudio server of the test's own: rows for active
// audio, their order and orientation, the row menu (hide, rename, filters), mute-all and its
// memory, the output channels' devices and the peak samplers.
#include "AudioMeter.h"
#include "NameDialog.h"
#include "ObsStockModule.h"
#include "ObsTestVideo.h"
#include "PulseAudioServer.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "TVCAlertView.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicForm.h"
#include "TVCDock.h"
#include "TVCStudioAPI.h"
#include "VolControl.h"
#include "VolumeMeter.h"
#include "obs-ext-sources.h"
#include "program-entry.h"
#include "qt-wrappers.h"
#include "user-dirs.h"

#include <obs.hpp>
#include <util/config-file.h>

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <functional>

namespace {

// Both ids name kinds that registerKinds makes known to libobs, so addAudio and the paste test can
// create sources of them without a real device or a real noise filter.
const char *kAudioKind = "tvc_mixer_audio";
const char *kNoiseKind = "noise_suppress_filter_rnnoise";

// Needs a started libobs, and must run before the first addAudio, since creating a source looks
// its kind up by id.
void registerKinds()
{
    obs_source_info audio = {};
    audio.id = kAudioKind;
    audio.type = OBS_SOURCE_TYPE_INPUT;
    audio.output_flags = OBS_SOURCE_AUDIO;
    audio.get_name = [](void *) { return "mixer test audio"; };
    // The source's own pointer serves as the kind's data: it is non-null, as libobs expects from a
    // successful create, and nothing is allocated, so destroy has nothing to free.
    audio.create = [](obs_data_t *, obs_source_t *source) -> void * { return source; };
    audio.destroy = [](void *) {};
    obs_register_source(&audio);

    // Stands in for the noise suppression kind that paste leaves out.
    obs_source_info noise = {};
    noise.id = kNoiseKind;
    noise.type = OBS_SOURCE_TYPE_FILTER;
    noise.output_flags = OBS_SOURCE_AUDIO;
    noise.get_name = [](void *) { return "noise suppression"; };
    noise.create = [](obs_data_t *, obs_source_t *source) -> void * { return source; };
    noise.destroy = [](void *) {};
    // Hands the audio on unchanged; the filter only has to exist in a source's filter list.
    noise.filter_audio = [](void *, obs_audio_data *data) { return data; };
    obs_register_source(&noise);
}

QStringList namesOf(const std::vector<VolControl *> &controls)
{
    QStringList names;
    for (VolControl *control : controls)
        names << control->objectName();
    return names;
}

// Reads the layout itself rather than the mixer's own list, so a row that is listed but sits on
// the wrong page shows up. Spacers have a null widget(), and the cast drops them along with
// widgets of other types.
QStringList layoutNames(QLayout *layout)
{
    QStringList names;
    for (int i = 0; i < layout->count(); ++i)
        if (auto *control = qobject_cast<VolControl *>(layout->itemAt(i)->widget()))
            names << control->objectName();
    return names;
}

// The enumeration calls back before it returns, so the callback can write to the local list
// through the void pointer. The paste test expects the names in the order in which the filters
// were added.
QStringList filterNames(obs_source_t *source)
{
    QStringList names;
    obs_source_enum_filters(
        source,
        [](obs_source_t *, obs_source_t *filter, void *data) {
            static_cast<QStringList *>(data)->append(QString::fromUtf8(obs_source_get_name(filter)));
        },
        &names);
    return names;
}

// A key that was never set reads as false, so a false result covers both "cleared" and "never
// written". The getter hands out a reference of its own, which the auto-release type drops on
// return.
bool privateBool(obs_source_t *source, const char *key)
{
    OBSDataAutoRelease settings = obs_source_get_private_settings(source);
    return obs_data_get_bool(settings, key);
}

// Answers the modal dialogs of one call in order: a name to type into the next name dialog,
// or the text the next alert must show (it is closed).
class ModalScript : public QObject {
public:
    // With nameDialog set, text is what gets typed; without it, text must equal the whole text of
    // one of the alert's labels.
    struct Step {
        bool nameDialog;
        QString text;
    };
    // A modal dialog blocks the code that opened it but runs its own event loop, so a repeating
    // timer started beforehand still fires and can answer from inside.
    explicit ModalScript(std::deque<Step> steps) : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalScript::poll);
        m_timer.start(10);
    }
    // Mismatches are collected here instead of failing at once, because poll runs deep inside the
    // blocked call. The test reads them after that call has returned, and checks done() as well to
    // notice dialogs that never came.
    QStringList failures;
    bool done() const { return m_steps.empty(); }

private:
    // Handles at most one dialog per tick. The last one handled is skipped, as it may still be the
    // active modal widget on the next tick. Only the latest is remembered, so a name dialog that
    // returns after an alert is answered again.
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || m_steps.empty() || modal == m_last)
            return;
        // A copy, since the step is popped before its text is used and a reference to the front
        // would dangle.
        const Step step = m_steps.front();
        if (auto *dialog = qobject_cast<NameDialog *>(modal)) {
            m_steps.pop_front();
            m_last = modal;
            // A dialog of the wrong kind still uses up its step and is rejected, so the blocked
            // call returns and the test ends with a message instead of hanging.
            if (!step.nameDialog) {
                failures << QStringLiteral("a name dialog came where the alert \"%1\" was due").arg(step.text);
                dialog->reject();
                return;
            }
            // Both children are found by object name, and the results are used unchecked, so the
            // dialog has to keep these names.
            dialog->findChild<QLineEdit *>(QStringLiteral("userText"))->setText(step.text);
            dialog->findChild<QAbstractButton *>(QStringLiteral("Ok"))->click();
        } else if (auto *alert = qobject_cast<QDialog *>(modal)) {
            m_steps.pop_front();
            m_last = modal;
            QStringList texts;
            for (QLabel *label : alert->findChildren<QLabel *>())
                texts << label->text();
            // An alert where a name dialog was due fails as well. The message lists the text of
            // the labels, so a changed wording can be told from a wrong alert.
            if (step.nameDialog || !texts.contains(step.text))
                failures << QStringLiteral("expected \"%1\", the alert showed %2")
                                .arg(step.text, texts.join(QStringLiteral(" | ")));
            alert->reject();
        }
    }

    std::deque<Step> m_steps;
    QTimer m_timer;
    // Turns null when the dialog is destroyed, so a later dialog that happens to get the same
    // address is not taken for the one already handled.
    QPointer<QWidget> m_last;
};

} // namespace

// One window and one scene serve the whole run. Channel 0 holds the scene throughout, the tests
// put devices on higher channels, and cleanup() brings the mixer back to no rows and not muted
// between tests.
class tst_mixer : public QObject {
    Q_OBJECT

    tvc::test::PulseAudioServer pulse;
    TVCBasic *main = nullptr;
    OBSSceneAutoRelease scene;
    // The arguments of the one extension event subscribed to in initTestCase, oldest first. The
    // tests compare them with a single bool, true when everything has become muted.
    QList<QVariantList> muteEvents;

    // The scene item keeps the source alive and, as the scene is on channel 0, makes it active,
    // which is what brings the row. The returned OBSSource holds a reference of its own, so
    // callers may ignore it or keep it.
    OBSSource addAudio(const char *name, bool muted = false)
    {
        OBSSourceAutoRelease source = obs_source_create(kAudioKind, name, nullptr, nullptr);
        // Muted before it joins the scene, so the mixer meets it in that state when it becomes
        // active.
        obs_source_set_muted(source, muted);
        obs_scene_add(scene, source);
        return source.Get();
    }

    QStringList rows() const { return namesOf(main->mixerControls()); }

    // Searches afresh on each call because rows come and go with their sources. Gives null when
    // there is no such row, so callers first wait until the name is in rows().
    VolControl *row(const QString &name) const
    {
        for (VolControl *control : main->mixerControls())
            if (control->objectName() == name)
                return control;
        return nullptr;
    }

    // Opens the row's menu as its button does and triggers the named entry (closing the menu
    // first); the entries' enabled states are kept in enabled.
    bool triggerRowMenu(VolControl *control, const QString &entry, QMap<QString, bool> *enabled = nullptr,
                        bool rightClick = false, QWidget *target = nullptr)
    {
        bool found = false;
        // Opening the menu blocks in the menu's own event loop, so this is queued beforehand and
        // runs from inside it. The locals are captured by reference, which relies on the lambda
        // running before this function returns.
        QTimer::singleShot(0, this, [&]() {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || menu->objectName() != QLatin1String("audioMixer"))
                return;
            QAction *chosen = nullptr;
            for (QAction *action : menu->actions()) {
                if (enabled && !action->isSeparator())
                    enabled->insert(action->objectName(), action->isEnabled());
                if (action->objectName() == entry)
                    chosen = action;
            }
            // Rename opens modal dialogs and Hide takes the row away, so the popup is closed
            // before either starts.
            menu->hide();
            // A disabled entry is left alone and the result stays false; the paste test uses this
            // to show that the entry is off. The same result comes when no entry has that name.
            if (chosen && chosen->isEnabled()) {
                found = true;
                chosen->trigger();
            }
        });
        if (rightClick) {
            // Sent straight to the widget and handled before sendEvent returns. The target stands
            // in for the row when the mixer area's own menu is wanted and control is null.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5));
            QApplication::sendEvent(target ? target : control, &event);
        } else {
            // Called by name through the meta-object, so the slot's access level does not matter,
            // and directly, so found is settled by the time it returns.
            QMetaObject::invokeMethod(control, "ConfigClicked", Qt::DirectConnection);
        }
        return found;
    }

private slots:
    // The order matters: the sound server runs before a capture can connect to it, libobs is
    // started before modules and kinds are registered, and the window exists before the API is
    // pointed at it.
    void initTestCase()
    {
        QVERIFY2(pulse.start(), qPrintable(pulse.error()));
        QVERIFY(MakeUserDirs());
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(obs_startup("en-US", nullptr, nullptr));
        const obs_audio_info audio = {48000, SPEAKERS_STEREO};
        QVERIFY(obs_reset_audio(&audio));
        QCOMPARE(tvc::test::resetTestVideo(), OBS_VIDEO_SUCCESS);
        QVERIFY(tvc::test::loadStockModule("linux-pulseaudio"));
        QVERIFY(tvc::test::loadStockModule("obs-filters"));
        registerKinds();
        main = new TVCBasic;
        static_cast<TVCStudioAPI *>(main->api())->setMainWindow(main);
        main->api()->addEventCallback([this](int, const QVariantList &args, void *) { muteEvents << args; }, nullptr,
                                      {8}, TVCStudioAPI::EventKind::Extension);
        main->InitTVCCallbacks();
        main->InitMixerControls();
        scene = obs_scene_create("Mix");
        // Being on channel 0 makes the scene's items active, so sources added later reach the
        // mixer through the usual activation signals.
        obs_set_output_source(0, obs_scene_get_source(scene));
    }

    // The window goes while libobs is still up, then the channels and the scene give back their
    // references so that none is held at shutdown. The sound server stops last, after its clients.
    void cleanupTestCase()
    {
        delete main;
        main = nullptr;
        for (uint32_t channel = 0; channel < MAX_CHANNELS; ++channel)
            obs_set_output_source(channel, nullptr);
        scene = nullptr;
        tvc::test::shutdownObs();
        pulse.stop();
    }

    void cleanup()
    {
        tvc::test::emptyTestScene(scene);
        for (uint32_t channel = 1; channel < MAX_CHANNELS; ++channel)
            obs_set_output_source(channel, nullptr);
        // Rows leave through the event loop after their sources are deactivated, hence the wait.
        // Only then is the mute-all state reset, and the event list is emptied last so that an
        // event sent by the reset does not reach the next test.
        QTRY_VERIFY(main->mixerControls().empty());
        main->UpdateMuteAllState(false);
        muteEvents.clear();
    }

    void monitorCaptureGetsOneRowAndMeters()
    {
        // The device is the monitor of the server's sink, so whatever is played to the sink comes
        // back as this source's audio.
        main->SetChannelDevice("pulse_input_capture", pulse.monitorName().toUtf8().constData(), "Monitor", 3);
        QTRY_COMPARE(rows(), QStringList{"Monitor"});
        // Both the activation and the audio activation arrive; the row stays one.
        tvc::test::spin(200);
        QCOMPARE(rows(), QStringList{"Monitor"});
        QCOMPARE(layoutNames(main->form()->hVolControlLayout), QStringList{"Monitor"});

        main->InitOutputAudioMeter();
        QTemporaryDir dir;
        const QString tone = dir.filePath("tone.wav");
        QVERIFY(tvc::test::PulseAudioServer::writeTone(tone, 8.0));
        QVERIFY(pulse.play(tone));
        // The capture's row, its sampler and the output mix's sampler all hear the tone.
        QVERIFY(tvc::test::waitFor([this] { return row("Monitor")->meter()->shownDb() > -30.0; }, 20000));
        std::vector<TVCBasic::AudioPeak> peaks;
        QVERIFY(tvc::test::waitFor(
            [&] {
                // Emptied on each try, because the size check must count the rows of this call and
                // not add up those of earlier ones.
                peaks.clear();
                main->GetAudioPeaks(peaks);
                return peaks.size() == 1 && peaks[0].peak > 0;
            },
            10000));
        QCOMPARE(peaks[0].name, QString("Monitor"));
        QVERIFY(tvc::test::waitFor([this] { return main->GetOutputPeak() > 0; }, 10000));

        // A picture of the mixer while it plays, for a person to look at.
        main->form()->mixerDock->resize(420, 140);
        main->form()->mixerDock->show();
        // The window is not shown: a first picture lets the meter find its channels and ask for
        // their height, which the layouts then give it.
        main->form()->mixerDock->grab();
        VolumeMeter *meter = row("Monitor")->meter();
        QCOMPARE(meter->channelCount(), 2);
        // Activates the layouts from the meter outwards to the top, so that the new minimum height
        // is applied now and not at some later turn of the event loop.
        for (QWidget *widget = meter; widget; widget = widget->parentWidget())
            if (widget->layout())
                widget->layout()->activate();
        QVERIFY(meter->height() >= meter->minimumHeight());
        tvc::test::spin(100);
        // Without this variable no picture is saved, and the checks are the same either way.
        const QString shot = qEnvironmentVariable("TVC_MIXER_SHOT");
        if (!shot.isEmpty())
            main->form()->mixerDock->grab().save(shot);

        main->UnInitOutputAudioMeter();
        QCOMPARE(main->GetOutputPeak(), 0);
    }

    // The names are added out of order. By code unit B is 66, C is 67 and a is 97, which gives B,
    // C b, a; an order that ignores case would put a first.
    void rowsKeepCodeUnitOrderInBothOrientations()
    {
        config_t *global = App()->GlobalConfig();
        config_set_bool(global, "BasicWindow", "VerticalVolControl", false);
        addAudio("a");
        addAudio("C b");
        addAudio("B");
        const QStringList order{"B", "C b", "a"};
        QTRY_COMPARE(rows(), order);
        QCOMPARE(layoutNames(main->form()->hVolControlLayout), order);

        main->SwitchMixerOrientation();
        QVERIFY(config_get_bool(global, "BasicWindow", "VerticalVolControl"));
        QCOMPARE(main->form()->stackedMixerArea->currentIndex(), 1);
        QCOMPARE(rows(), order);
        QCOMPARE(layoutNames(main->form()->vVolControlLayout), order);
        // Rows must move to the other page, not appear on both, so the layout left behind has to
        // be empty.
        QVERIFY(layoutNames(main->form()->hVolControlLayout).isEmpty());
        for (VolControl *control : main->mixerControls())
            QVERIFY(control->isVertical());

        // Switching back checks the return path and also leaves the horizontal page for the tests
        // that follow; hideThenUnhideAll opens its menu on that page.
        main->SwitchMixerOrientation();
        QCOMPARE(main->form()->stackedMixerArea->currentIndex(), 0);
        QCOMPARE(layoutNames(main->form()->hVolControlLayout), order);
        QVERIFY(!main->mixerControls().front()->isVertical());
    }

    void hideThenUnhideAll()
    {
        OBSSource x = addAudio("X");
        addAudio("Y");
        QTRY_COMPARE(rows(), (QStringList{"X", "Y"}));

        // From the row's own context menu, which goes with the row.
        QVERIFY(triggerRowMenu(row("X"), "Hide", nullptr, true));
        QCOMPARE(rows(), QStringList{"Y"});
        // The mark lives in the source's private settings, so it belongs to the source and
        // outlasts the row that was removed.
        QVERIFY(privateBool(x, "mixer_hidden"));
        QVERIFY(TVCBasic::HasMixerHiddenSource());
        // A later activation leaves a hidden source out.
        main->ActivateAudioSource(x);
        QCOMPARE(rows(), QStringList{"Y"});

        // From the mixer area's own menu.
        QMap<QString, bool> entries;
        QVERIFY(triggerRowMenu(nullptr, "UnhideAll", &entries, true, main->form()->hMixerScrollArea));
        // The keys come sorted by name, not in menu order. The area's menu offers just these two
        // entries, with nothing that would need a row.
        QCOMPARE(entries.keys(), (QStringList{"Basic.MainMenu.Edit.AdvAudio", "UnhideAll"}));
        QCOMPARE(rows(), (QStringList{"X", "Y"}));
        QVERIFY(!privateBool(x, "mixer_hidden"));
        QVERIFY(!TVCBasic::HasMixerHiddenSource());
    }

    void renameRefusesTakenAndBlankNames()
    {
        OBSSource mic = addAudio("Mic");
        addAudio("Other");
        QTRY_COMPARE(rows(), (QStringList{"Mic", "Other"}));

        const QString taken = TVCApp::LocaleText("NameExists.Text");
        const QString blank = TVCApp::LocaleText("NoNameEntered.Text");
        // After each refusal the name dialog comes back, so name and alert steps alternate. "Mic"
        // is refused although it is the row's own name, " Other " is compared after trimming, and
        // spaces alone count as blank. The last entry has its inner run of space and tab reduced
        // to one space, giving "Mic two".
        ModalScript script({{true, "Mic"},
                            {false, taken},
                            {true, " Other "},
                            {false, taken},
                            {true, "   "},
                            {false, blank},
                            {true, "  Mic \t two  "}});
        // All seven steps are played inside this call, since triggering Rename does not return
        // until its dialogs are through.
        QVERIFY(triggerRowMenu(row("Mic"), "Rename"));
        QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
        QVERIFY(script.done());
        QCOMPARE(QString::fromUtf8(obs_source_get_name(mic)), QString("Mic two"));

        // Cancel leaves the name as it is.
        QTimer::singleShot(0, this, [] {
            // Lives on the heap because it outlasts the lambda that makes it. It is stopped on the
            // first dialog it sees, so it rejects once, and uses deleteLater because a timer
            // should not be deleted from its own timeout.
            QTimer *timer = new QTimer;
            QObject::connect(timer, &QTimer::timeout, [timer] {
                if (auto *dialog = qobject_cast<NameDialog *>(QApplication::activeModalWidget())) {
                    timer->deleteLater();
                    timer->stop();
                    dialog->reject();
                }
            });
            timer->start(10);
        });
        // Still looked up as "Mic", the object name the row was made with, although the source is
        // now called "Mic two".
        QVERIFY(triggerRowMenu(row("Mic"), "Rename"));
        QCOMPARE(QString::fromUtf8(obs_source_get_name(mic)), QString("Mic two"));
    }

    void muteAll_data()
    {
        QTest::addColumn<QList<bool>>("mutedBefore");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QList<bool>>("mutedAfter");
        // A and B before; after: A, B and, when added, C.
        QTest::newRow("unmute-all restores each") << QList<bool>{false, true} << QStringList{"mute", "unmute"}
                                                  << QList<bool>{false, true};
        // After the first mute both sources are muted. Had the second one stored that state again,
        // the memory would read true, true and A would stay muted at the end.
        QTest::newRow("second mute-all keeps the memory")
            << QList<bool>{false, true} << QStringList{"mute", "mute", "unmute"} << QList<bool>{false, true};
        // Restoring true, true would leave the button without any effect, so in this case
        // everything is unmuted.
        QTest::newRow("all muted before: all unmuted")
            << QList<bool>{true, true} << QStringList{"mute", "unmute"} << QList<bool>{false, false};
        // C arrives while mute-all is on and has no earlier state stored, so unmute-all leaves it
        // unmuted while A and B return to false and true.
        QTest::newRow("new source under mute-all") << QList<bool>{false, true}
                                                   << QStringList{"mute", "addC", "unmute"}
                                                   << QList<bool>{false, true, false};
    }

    void muteAll()
    {
        QFETCH(QList<bool>, mutedBefore);
        QFETCH(QStringList, commands);
        QFETCH(QList<bool>, mutedAfter);
        QList<OBSSource> sources{addAudio("A", mutedBefore[0]), addAudio("B", mutedBefore[1])};
        // The commands start only when both rows exist, so that mute-all finds both sources.
        QTRY_COMPARE(rows().size(), 2);

        for (const QString &command : commands) {
            if (command == "mute") {
                main->MuteAllAudio();
                for (const OBSSource &source : sources)
                    QVERIFY(obs_source_muted(source));
            } else if (command == "unmute") {
                main->UnmuteAllAudio();
            } else {
                sources << addAudio("C");
                QTRY_COMPARE(rows().size(), 3);
                // Muted as it comes, with nothing to remember.
                QVERIFY(obs_source_muted(sources.back()));
                QVERIFY(!privateBool(sources.back(), "previous_muted"));
            }
        }
        QCOMPARE(sources.size(), mutedAfter.size());
        for (int i = 0; i < sources.size(); ++i)
            QVERIFY2(obs_source_muted(sources[i]) == mutedAfter[i], obs_source_get_name(sources[i]));

        // The master button and the plug-ins follow the state.
        QVERIFY(!main->IsAllMuted());
        QAction *master = nullptr;
        for (QAction *action : main->form()->mixerDock->titleWidget()->buttonActions())
            if (action->objectName() == "audioMasterControl")
                master = action;
        QVERIFY(master);
        QCOMPARE(master->property("muteAllAudio").toBool(), false);
        QCOMPARE(master->toolTip(), TVCApp::LocaleText("Basic.Main.MuteAllAudio"));
        // Each data row mutes and unmutes, so there are at least two events. Just the first and
        // the last are fixed, which leaves room for further reports in between.
        QVERIFY(muteEvents.size() >= 2);
        QCOMPARE(muteEvents.front(), QVariantList{true});
        QCOMPARE(muteEvents.back(), QVariantList{false});
    }

    void muteReportsFollowTheSources()
    {
        OBSSource a = addAudio("A");
        OBSSource b = addAudio("B");
        QTRY_COMPARE(rows().size(), 2);
        // As the sources' "mute" signal reports them.
        obs_source_set_muted(a, true);
        // The source is changed first and the report follows, so the recount finds the source
        // already in the state it is told about.
        main->VolumeMuted("A", true);
        QVERIFY(privateBool(a, "previous_muted"));
        QVERIFY(!main->IsAllMuted());
        obs_source_set_muted(b, true);
        main->VolumeMuted("B", true);
        QVERIFY(main->IsAllMuted());
        obs_source_set_muted(a, false);
        main->VolumeMuted("A", false);
        QVERIFY(!main->IsAllMuted());
        QVERIFY(!privateBool(a, "previous_muted"));
        QCOMPARE(muteEvents.back(), QVariantList{false});
    }

    void deviceGoingRecountsWithoutIt()
    {
        main->SetChannelDevice("pulse_input_capture", pulse.monitorName().toUtf8().constData(), "Device", 4);
        addAudio("Muted item", true);
        QTRY_COMPARE(rows(), (QStringList{"Device", "Muted item"}));
        // One unmuted source is enough to keep the state off. No mute changes after this; the
        // removal alone has to trigger the recount.
        QVERIFY(!main->IsAllMuted());
        // The unmuted device leaves: what is left is all muted.
        obs_set_output_source(4, nullptr);
        QTRY_COMPARE(rows(), QStringList{"Muted item"});
        QVERIFY(main->IsAllMuted());
    }

    void pasteSkipsNoiseSuppression()
    {
        OBSSource from = addAudio("From");
        OBSSource to = addAudio("To");
        QTRY_COMPARE(rows(), (QStringList{"From", "To"}));
        OBSSourceAutoRelease gain = obs_source_create_private("gain_filter", "Gain", nullptr);
        OBSSourceAutoRelease noise = obs_source_create_private(kNoiseKind, "Noise", nullptr);
        OBSSourceAutoRelease compressor = obs_source_create_private("compressor_filter", "Comp", nullptr);
        QVERIFY(gain && noise && compressor);
        obs_source_filter_add(from, noise);
        obs_source_filter_add(from, gain);
        obs_source_filter_add(from, compressor);
        OBSSourceAutoRelease own = obs_source_create_private("gain_filter", "Gain", nullptr);
        obs_source_filter_add(to, own);

        QMap<QString, bool> enabled;
        // Nothing has been copied yet, so the entry is disabled and the trigger reports false.
        QVERIFY(!triggerRowMenu(row("To"), "Paste.Filters", &enabled));
        // The default of true makes a missing entry fail as well, not just an enabled one.
        QCOMPARE(enabled.value("Paste.Filters", true), false);
        QCOMPARE(enabled.keys(), (QStringList{"Copy.Filters", "Filters", "Hide", "Paste.Filters", "Properties",
                                              "Rename", "UnhideAll"}));

        QVERIFY(triggerRowMenu(row("From"), "Copy.Filters"));
        QCOMPARE(main->copiedFilters(), QString("From"));
        QVERIFY(triggerRowMenu(row("To"), "Paste.Filters"));
        // In their order, under free names.
        QCOMPARE(filterNames(to), (QStringList{"Gain", "Gain 2", "Comp"}));
        // Onto itself: nothing.
        QVERIFY(triggerRowMenu(row("From"), "Paste.Filters"));
        QCOMPARE(filterNames(from), (QStringList{"Noise", "Gain", "Comp"}));

        // The copied source gone: the entry is off.
        obs_source_remove(from);
        // Drops the test's own reference, which would otherwise keep the removed source alive.
        from = nullptr;
        QTRY_COMPARE(rows(), QStringList{"To"});
        // Old values would otherwise stay in the map if the entry were missing this time.
        enabled.clear();
        QVERIFY(!triggerRowMenu(row("To"), "Paste.Filters", &enabled));
        QCOMPARE(enabled.value("Paste.Filters", true), false);
    }

    void channelDevice_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("expected");
        // held "": the channel starts empty; expected "": the channel ends empty.
        QTest::newRow("empty, off") << "" << "disabled" << "";
        QTest::newRow("empty, device") << "" << "tvc_null.monitor" << "tvc_null.monitor";
        QTest::newRow("held, off") << "tvc_null.monitor" << "disabled" << "";
        QTest::newRow("held, another device") << "tvc_null.monitor" << "default" << "default";
        QTest::newRow("held, same device") << "default" << "default" << "default";
    }

    void channelDevice()
    {
        QFETCH(QString, held);
        QFETCH(QString, asked);
        QFETCH(QString, expected);
        const int channel = 5;
        OBSSource before;
        if (!held.isEmpty()) {
            main->SetChannelDevice("pulse_input_capture", held.toUtf8().constData(), "Aux", channel);
            // The getter returns a new reference, which the temporary gives back at the end of the
            // line, while before takes one of its own.
            before = OBSSourceAutoRelease(obs_get_output_source(channel)).Get();
            QVERIFY(before);
        }
        main->SetChannelDevice("pulse_input_capture", asked.toUtf8().constData(), "Aux", channel);
        OBSSourceAutoRelease after = obs_get_output_source(channel);
        if (expected.isEmpty()) {
            QVERIFY(!after);
            return;
        }
        QVERIFY(after);
        // A change of device must update the source already on the channel and not replace it.
        // Since before is still held, a new source could not have got the same address.
        if (before)
            QCOMPARE(after.Get(), before.Get());
        QCOMPARE(QString::fromUtf8(obs_source_get_name(after)), QString("Aux"));
        OBSDataAutoRelease settings = obs_source_get_settings(after);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(settings, "device_id")), expected);
        QVERIFY(obs_ext_source_get_flags(after) & OBS_EXT_SOURCE_FLAG_AUDIO_DEVICE);
    }
};

TVC_TEST_MAIN_STUDIO(tst_mixer)
#include "tst_mixer.moc"
