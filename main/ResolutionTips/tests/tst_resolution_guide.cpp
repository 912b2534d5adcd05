// The resolution guide in the real studio under X: the guide list, writing a platform's
// resolution into the profile's basic.ini (read back through libobs config), the support test
// against the policies, the page and its rows, the tips and notices, refused during a recording.
#include "GoLiveStudio.h"
#include "ModalAnswerer.h"

#include "ComplexHeaderIcon.h"
#include "ResolutionGuideItem.h"
#include "ResolutionGuidePage.h"
#include "ResolutionTipFrame.h"
#include "TVCDpiHelper.h"
#include "TVCSyncServerManager.h"
#include "TVCTranslator.h"
#include "TVCVarnoData.h"
#include "frontkit.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

#include <algorithm>

#include <util/config-file.h>

using tvc::test::GoLiveStudio;
using tvc::test::ModalAnswerer;
using tvc::test::waitFor;

namespace {

// Shows a window and waits until it is exposed. Without a window manager a window mapped above it
// leaves it fully obscured, which Qt takes for not exposed: the window is raised until it shows; a
// failure names the windows that are visible.
bool showExposed(QWidget &owner, QString *visible)
{
    // The studio's main view, shown by the studio's start at its own time, is the window that
    // covers it: these cases do not need it.
    if (QWidget *view = tvc_get_main_view(); view && view != &owner)
        view->hide();
    owner.show();
    // The window is raised again on each poll, because another window may be mapped above it while
    // the wait is running. The wait gives up after 20 seconds.
    const bool exposed = QTest::qWaitFor(
        [&owner] {
            owner.raise();
            return owner.windowHandle() && owner.windowHandle()->isExposed();
        },
        20000);
    // Only a failed wait fills the text, which the callers hand to QVERIFY2 as the failure
    // message.
    if (!exposed && visible) {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible())
                *visible += QStringLiteral("%1 %2,%3 %4x%5; ")
                                .arg(QString::fromLatin1(widget->metaObject()->className()))
                                .arg(widget->x())
                                .arg(widget->y())
                                .arg(widget->width())
                                .arg(widget->height());
        }
    }
    return exposed;
}

// Upper limit in milliseconds for each wait on a recording to start or stop; a wait ends as soon
// as its condition holds.
constexpr int kPatienceMs = 60000;

// Path of the encoder settings file in the current profile, or an empty string when the profile
// path cannot be built.
QString encoderFile(TVCBasic *main)
{
    char path[512];
    return main->GetProfilePath(path, sizeof(path), "streamEncoder.json") > 0 ? QString::fromUtf8(path) : QString();
}

// The profile's basic.ini as a fresh libobs config, so the test reads what was saved.
struct SavedProfile {
    // Reads the file once, at construction, so an object has to be made after the action whose
    // result it should show. config stays null when the path cannot be built.
    explicit SavedProfile(TVCBasic *main)
    {
        char path[512];
        if (main->GetProfilePath(path, sizeof(path), "basic.ini") > 0)
            config_open(&config, path, CONFIG_OPEN_EXISTING);
    }
    ~SavedProfile() { config_close(config); }
    uint64_t uintOf(const char *section, const char *name) const { return config_get_uint(config, section, name); }
    int64_t intOf(const char *section, const char *name) const { return config_get_int(config, section, name); }
    config_t *config = nullptr;
};

// Describes the page's rows in layout order: a guide item gives its apply button's link property,
// another widget its object name. Layout entries without a widget, such as spacers, are left out,
// and a missing layout gives an empty list.
QStringList rowLinks(ResolutionGuidePage *page)
{
    QStringList links;
    QLayout *rows = page->findChild<QLayout *>(QStringLiteral("ScrollWidgetLayOut"));
    for (int i = 0; rows && i < rows->count(); ++i) {
        QWidget *widget = rows->itemAt(i)->widget();
        if (auto *item = qobject_cast<ResolutionGuideItem *>(widget))
            links << item->findChild<QPushButton *>(QStringLiteral("ResolutionApplyBtn"))->property("link").toString();
        else if (widget)
            links << widget->objectName();
    }
    return links;
}

} // namespace

// The cases share one running studio, its profile and the global guide and policy data. Each case
// that depends on profile values sets them itself, and the cases that change the guide list or the
// policies put the old content back.
class tst_resolution_guide : public QObject {
    Q_OBJECT

    GoLiveStudio m_studio;
    TVCTranslator m_translator;
    QString m_recordFolder;

    // The live configuration in the studio's memory. It can differ from the file until it is
    // saved, which is why some cases check this one and others SavedProfile.
    config_t *profile() const { return m_studio.main->GetProfileConfig(); }

    // Sets values that the tested preferences do not use: 1600x900, 25 frames and bit rate 1000.
    // If they are still there after a call, nothing was written.
    void resetProfile()
    {
        config_set_uint(profile(), "Video", "OutputCX", 1600);
        config_set_uint(profile(), "Video", "OutputCY", 900);
        config_set_uint(profile(), "Video", "BaseCX", 1600);
        config_set_uint(profile(), "Video", "BaseCY", 900);
        config_set_uint(profile(), "Video", "FPSType", 0);
        config_set_uint(profile(), "Video", "FPSInt", 25);
        config_set_int(profile(), "SimpleOutput", "VBitrate", 1000);
        // SavedProfile reads the file and not the memory, so the starting values have to be on
        // disk too.
        config_save_safe(profile(), "tmp", nullptr);
        // With the old encoder file gone, one found later must come from the call under test.
        QFile::remove(encoderFile(m_studio.main));
    }

    bool startRecording()
    {
        // Waits for both the studio's own recording flag and the helper's answer, since the guide
        // must already see an active output when the checks begin.
        return m_studio.main->StartRecording()
               && waitFor([this]() { return m_studio.main->RecordingActive() && tvc_is_output_actived(); }, kPatienceMs);
    }
    bool stopRecording()
    {
        m_studio.main->StopRecording();
        // Two waits in a row: first both activity flags must drop, then the output state must be
        // 1, the idle value. The tip compares with that value, so without the second wait a case
        // could go on while the state still names an output.
        return waitFor([this]() { return !m_studio.main->RecordingActive() && !tvc_is_output_actived(); }, kPatienceMs)
               && waitFor([this]() { return m_studio.main->getCurrentOutputState() == 1; }, kPatienceMs);
    }

private slots:
    void initTestCase()
    {
        // Fails at once with a clear message instead of somewhere inside the studio's start.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        // The translator is a member, so it outlives every case that looks up a text through it.
        QCoreApplication::installTranslator(&m_translator);
        QVERIFY(m_studio.startApplication());
        // Recordings go below the test environment's root and not into a user's folder. Path and
        // format are set before ResetOutputs, so the outputs are set up again with both already in
        // the profile.
        m_recordFolder = tvc::test::TestEnvironment::root() + QStringLiteral("/recordings");
        QVERIFY(QDir().mkpath(m_recordFolder));
        config_set_string(profile(), "SimpleOutput", "FilePath", m_recordFolder.toUtf8().constData());
        config_set_string(profile(), "SimpleOutput", "RecFormat", "mkv");
        m_studio.main->ResetOutputs();
        // Gives the current scene a picture to record. Both variables release their own reference
        // at the end of the function; the scene item keeps the source alive after that.
        OBSSourceAutoRelease colour = obs_source_create("color_source_v3", "Colour", nullptr, nullptr);
        OBSSourceAutoRelease current = m_studio.main->GetCurrentScene();
        QVERIFY(colour && obs_scene_from_source(current));
        obs_scene_add(obs_scene_from_source(current), colour);
        // The RTMP table is loaded only if it is not there yet; support() and the notice case need
        // its entry for "tova".
        if (!TVCVarnoData::instance()->getRtmpResolutionFps().contains(QStringLiteral("tova")))
            TVCVarnoData::instance()->loadVarnoFile();
    }

    // Without a policy library file the built-in list holds every platform, in its order.
    void builtInGuideList()
    {
        // Precondition for the rest: with a guide from the sync server, the counts and names below
        // would not be those of the built-in list.
        QVERIFY(TVCSyncServerManager::instance()->getResolutionGuide().isEmpty());
        const QVariantList &list = ResolutionGuidePage::getResolutionGuideList();
        QCOMPARE(list.size(), 11);
        QCOMPARE(list.first().toMap().value("channel_name").toString(), QStringLiteral("Twitch"));
        QCOMPARE(list.last().toMap().value("channel_name").toString(), QStringLiteral("KELTO Cloud Platform"));
        // Each entry needs an English and a Korean description and a preference that parses, as
        // the list feeds both the rows' texts and the values to apply.
        for (const QVariant &entry : list) {
            const QVariantMap texts = entry.toMap().value("AllResolutionDecription").toMap();
            QVERIFY(!texts.value("EN").toString().isEmpty() && !texts.value("KO").toString().isEmpty());
            QVERIFY(ResolutionGuidePage::parseResolution(entry.toMap().value("PreferResolution").toString()).isValid());
        }
        // The lookup ignores case, and an unknown name gets the default. Both texts are compared
        // exactly, with the brackets and the spelling "PFS" as they stand in the data.
        QCOMPARE(ResolutionGuidePage::getPreferResolutionString("twitch"), QStringLiteral("1920x1080 /30PFS"));
        QCOMPARE(ResolutionGuidePage::getPreferResolutionString("nowhere"), QStringLiteral("(1280x720/30FPS)"));
    }

    // Applying writes output and base size and the integer frame rate; the shopping-live
    // platform also its bit rate, into the profile and a new encoder file.
    void applyPreferResolution_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<uint>("cx");
        QTest::addColumn<uint>("cy");
        QTest::addColumn<uint>("fps");
        // 1000 is the bit rate that resetProfile wrote, so in this column it means that the
        // platform leaves the bit rate alone.
        QTest::addColumn<int>("bitrate");
        QTest::newRow("name ignoring case") << "twitch" << 1920u << 1080u << 30u << 1000;
        // An unknown platform is not refused; it gets the default 1280x720 at 30 frames.
        QTest::newRow("unknown name") << "Nowhere TV" << 1280u << 720u << 30u << 1000;
        QTest::newRow("shopping live") << "Kelto Shopping LIVE" << 720u << 1280u << 30u << 2500;
    }
    void applyPreferResolution()
    {
        QFETCH(QString, platform);
        QFETCH(uint, cx);
        QFETCH(uint, cy);
        QFETCH(uint, fps);
        QFETCH(int, bitrate);
        resetProfile();
        QVERIFY(ResolutionGuidePage::applyPreferResolution(platform));
        SavedProfile saved(m_studio.main);
        QVERIFY(saved.config);
        QCOMPARE(saved.uintOf("Video", "OutputCX"), uint64_t(cx));
        QCOMPARE(saved.uintOf("Video", "OutputCY"), uint64_t(cy));
        QCOMPARE(saved.uintOf("Video", "BaseCX"), uint64_t(cx));
        QCOMPARE(saved.uintOf("Video", "BaseCY"), uint64_t(cy));
        // The type changes from the 0 of resetProfile to 1, which makes the integer rate in FPSInt
        // the one in use.
        QCOMPARE(saved.uintOf("Video", "FPSType"), uint64_t(1));
        QCOMPARE(saved.uintOf("Video", "FPSInt"), uint64_t(fps));
        QCOMPARE(saved.intOf("SimpleOutput", "VBitrate"), int64_t(bitrate));
        // The video was reset to the new size.
        obs_video_info video = {};
        QVERIFY(obs_get_video_info(&video));
        QCOMPARE(video.output_width, cx);
        QCOMPARE(video.output_height, cy);
        QFile encoder(encoderFile(m_studio.main));
        // Rows that keep the bit rate must not create an encoder file either, and have nothing
        // more to check.
        if (bitrate == 1000) {
            QVERIFY(!encoder.exists());
            return;
        }
        QVERIFY(encoder.open(QIODevice::ReadOnly));
        const QJsonObject settings = QJsonDocument::fromJson(encoder.readAll()).object();
        // The file was removed before the call, so it holds the bit rate and no other key.
        QCOMPARE(settings.keys(), QStringList{"bitrate"});
        QCOMPARE(settings.value("bitrate").toInt(), 2500);
    }

    // A preference without three positive numbers is never applied.
    void incompletePreferenceRefused_data()
    {
        QTest::addColumn<QString>("preference");
        // Each row breaks the preference in another way: a missing height, a rate of 0, and no
        // text at all.
        QTest::newRow("no height") << "1920x /30";
        QTest::newRow("zero frame rate") << "1280x720 /0PFS";
        QTest::newRow("empty") << "";
    }
    void incompletePreferenceRefused()
    {
        QFETCH(QString, preference);
        resetProfile();
        // getResolutionGuideList returns a reference to the shared list, so this copy is what
        // brings the real platforms back below.
        QVariantList saved = ResolutionGuidePage::getResolutionGuideList();
        ResolutionGuidePage::getResolutionGuideList() = {
            QVariantMap{{"channel_name", "Broken"}, {"PreferResolution", preference}}};
        const bool applied = ResolutionGuidePage::applyPreferResolution("Broken");
        // Builds a row from the same broken entry to see that its apply button is disabled as
        // well, not just the call refused.
        ResolutionGuideItem item;
        item.setItemInfo(ResolutionGuidePage::getResolutionGuideList().first().toMap());
        // Put back before the first check, because a failing QVERIFY leaves the function and later
        // cases would find only the broken entry.
        ResolutionGuidePage::getResolutionGuideList() = saved;
        QVERIFY(!applied);
        QVERIFY(!item.findChild<QPushButton *>("ResolutionApplyBtn")->isEnabled());
        // Checks the width in the file and the rate in memory: a refused call must change neither.
        QCOMPARE(SavedProfile(m_studio.main).uintOf("Video", "OutputCX"), uint64_t(1600));
        QCOMPARE(config_get_uint(profile(), "Video", "FPSInt"), uint64_t(25));
    }

    // Only the integer frame rate is compared; RTMP destinations are judged by their own policy.
    void support_data()
    {
        QTest::addColumn<QString>("platform");
        // Type 3 marks an RTMP destination, judged by the RTMP table; the rows with type 1 go by
        // the platform policy map that the test fills.
        QTest::addColumn<int>("dataType");
        QTest::addColumn<uint>("cx");
        QTest::addColumn<uint>("cy");
        QTest::addColumn<uint>("fps");
        QTest::addColumn<bool>("supported");
        QTest::newRow("list holds 30") << "KELTO TV" << 1 << 1920u << 1080u << 30u << true;
        QTest::newRow("list lacks 60") << "KELTO TV" << 1 << 1920u << 1080u << 60u << false;
        QTest::newRow("size not listed") << "KELTO TV" << 1 << 1366u << 768u << 30u << false;
        QTest::newRow("single text") << "CIRKLO" << 1 << 1280u << 720u << 30u << true;
        QTest::newRow("single text other rate") << "CIRKLO" << 1 << 1280u << 720u << 25u << false;
        // A platform without a policy entry accepts any size and rate, even 1366x768 at 60.
        QTest::newRow("no policy") << "Twitch" << 1 << 1366u << 768u << 60u << true;
        QTest::newRow("rtmp policy") << "Tova" << 3 << 1920u << 1080u << 30u << true;
        QTest::newRow("rtmp policy refuses") << "Tova" << 3 << 1920u << 1080u << 60u << false;
        // The same name, size and rate as the refused row before it. With type 1 the RTMP table is
        // not asked, and the platform map has no "tova", so the answer is yes.
        QTest::newRow("rtmp name as platform") << "Tova" << 1 << 1920u << 1080u << 60u << true;
    }
    void support()
    {
        QFETCH(QString, platform);
        QFETCH(int, dataType);
        QFETCH(uint, cx);
        QFETCH(uint, cy);
        QFETCH(uint, fps);
        QFETCH(bool, supported);
        // A reference to the manager's live map: the inserts and removals below take effect at
        // once, and the copy restores it after the call.
        QVariantMap &policy = TVCSyncServerManager::instance()->getSupportedResolutionFPS();
        const QVariantMap saved = policy;
        // Keys are in lower case without spaces, so "KELTO TV" is found as "keltotv". The rates
        // come as a list here and as a single string for the next platform; both forms have to
        // work.
        policy.insert("keltotv", QVariantMap{{"1920x1080", QStringList{"10", "20", "24", "24 NTSC", "25", "25 PAL", "29.97", "30"}}});
        policy.insert("cirklo", QVariantMap{{"1280x720", QStringLiteral("30")}});
        policy.remove("tova");
        policy.remove("twitch");
        QVERIFY(TVCVarnoData::instance()->getRtmpResolutionFps().contains("tova"));
        // Set in memory only, which is enough because the check looks at the current profile
        // values.
        config_set_uint(profile(), "Video", "OutputCX", cx);
        config_set_uint(profile(), "Video", "OutputCY", cy);
        config_set_uint(profile(), "Video", "FPSInt", fps);
        const bool answer = ResolutionGuidePage::isCurrentResolutionSupported(platform, dataType);
        policy = saved;
        QCOMPARE(answer, supported);
    }

    // A real recording: nothing is written, the page's rows and the tip say why; idle again, the
    // rows come back and the tip goes, the room for it half a second later.
    void refusedWhileRecording()
    {
        resetProfile();
        QWidget owner;
        owner.resize(900, 700);
        QString visible;
        QVERIFY2(showExposed(owner, &visible), qPrintable(visible));
        ResolutionGuidePage::showResolutionGuide(&owner, {}, true);
        // The pointer turns null when the page is destroyed, which the end of this case waits for.
        QPointer<ResolutionGuidePage> page = ResolutionGuidePage::find(&owner);
        QVERIFY(page);
        QLayout *content = page->findChild<QLayout *>("ContentFrameLayout");
        // The count without the tip's room. It must be one higher during the recording and the
        // same again afterwards.
        const int idleItems = content->count();

        // Answers every box, also the ones the recording's end may bring.
        ModalAnswerer answerer;
        const QString reason = TVCApp::LocaleText("Resolution.InputIsActived");
        // Counts only boxes that contain the reason. Other boxes may be answered meanwhile, so the
        // total number would prove nothing.
        const auto reasons = [&answerer, &reason]() {
            return std::count_if(answerer.texts.cbegin(), answerer.texts.cend(),
                                 [&reason](const QString &text) { return text.contains(reason); });
        };
        QVERIFY(startRecording());
        // Both ways to write are tried during the recording; the file must still have width 1600
        // and the memory bit rate 1000.
        QVERIFY(!ResolutionGuidePage::applyPreferResolution("Twitch"));
        QVERIFY(!ResolutionGuidePage::setVideoBitrate(2500));
        QCOMPARE(SavedProfile(m_studio.main).uintOf("Video", "OutputCX"), uint64_t(1600));
        QCOMPARE(config_get_int(profile(), "SimpleOutput", "VBitrate"), int64_t(1000));
        ResolutionGuidePage::showOutputActiveNotice();
        QTRY_COMPARE(reasons(), 1);
        auto *tip = page->findChild<QLabel *>("CannotTip");
        // Visibility is asked relative to the page, so the result depends on the tip being shown
        // or hidden and not on the state of the window around it.
        QTRY_VERIFY(tip && tip->isVisibleTo(page));
        QCOMPARE(tip->text(), TVCApp::LocaleText("Resolution.InputIsActived"));
        // The tip's design width of 660 is scaled for the page before comparing, so the check
        // holds at any display scale.
        QCOMPARE(tip->width(), TVCDpiHelper::calculate(page.data(), 660));
        for (ResolutionGuideItem *item : page->findChildren<ResolutionGuideItem *>())
            QVERIFY(!item->findChild<QWidget *>("MiddleFrame")->isEnabled());
        QTRY_COMPARE(content->count(), idleItems + 1);

        QVERIFY(stopRecording());
        // The tip, the rows and the layout do not have to follow the stop in the same moment, so
        // each is polled.
        QTRY_VERIFY(!tip->isVisibleTo(page));
        for (ResolutionGuideItem *item : page->findChildren<ResolutionGuideItem *>())
            QTRY_VERIFY(item->findChild<QWidget *>("MiddleFrame")->isEnabled());
        QTRY_COMPARE(content->count(), idleItems);
        // Nothing runs: no alert (the answerer saw the one above, so it works).
        ResolutionGuidePage::showOutputActiveNotice();
        // That no box appears cannot be polled for, so a fixed wait gives an unwanted one time to
        // show up before the count is compared.
        QTest::qWait(300);
        QCOMPARE(reasons(), 1);
        ResolutionGuidePage::showResolutionGuide(&owner, {}, false);
        QTRY_VERIFY(!page);
    }

    // Rows in list order with "other" last, the RTMP badge, the confirmation, one page at a time.
    void page()
    {
        resetProfile();
        QWidget owner;
        owner.resize(900, 700);
        QString visible;
        QVERIFY2(showExposed(owner, &visible), qPrintable(visible));
        QStringList asked;
        bool agree = false;
        int applied = 0;
        // Stands in for the confirmation box: it notes the question and returns agree. Both are
        // captured by reference, so changing agree later changes the answer for the page that is
        // already open.
        const auto confirm = [&asked, &agree](const QString &platform, const QString &resolution) {
            asked << platform + QLatin1Char('|') + resolution;
            return agree;
        };
        ResolutionGuidePage::showResolutionGuide(&owner, {}, true, [&applied]() { ++applied; }, confirm);
        QPointer<ResolutionGuidePage> page = ResolutionGuidePage::find(&owner);
        QVERIFY(page);
        // A row's link is the platform name, a colon and the preferred resolution, in list order;
        // the frame for other information comes last.
        QStringList expected;
        for (const QVariant &entry : ResolutionGuidePage::getResolutionGuideList())
            expected << entry.toMap().value("channel_name").toString() + QLatin1Char(':')
                            + entry.toMap().value("PreferResolution").toString();
        expected << "OtherInforFrame";
        QCOMPARE(rowLinks(page), expected);
        for (ResolutionGuideItem *item : page->findChildren<ResolutionGuideItem *>()) {
            const QString link = item->findChild<QPushButton *>("ResolutionApplyBtn")->property("link").toString();
            // These three destinations carry the RTMP badge; for the others the badge path must be
            // empty.
            const bool rtmp = link.startsWith("Tova:") || link.startsWith("kakaoTV:") || link.startsWith("KELTO Cloud");
            QCOMPARE(item->findChild<ComplexHeaderIcon *>("PlatformIcon")->platformPath(),
                     rtmp ? QStringLiteral(":/images/ic-rtmp-small.svg") : QString());
            QVERIFY(item->findChild<QLabel *>("DescriptionLabel")->text().startsWith("<table >"));
        }

        // Declined: the page stays and nothing is written.
        QPushButton *shopping = nullptr;
        // The row is found by the name before the colon, so its place in the list does not matter.
        for (QPushButton *button : page->findChildren<QPushButton *>("ResolutionApplyBtn"))
            if (button->property("link").toString().startsWith("Kelto Shopping LIVE:"))
                shopping = button;
        QVERIFY(shopping);
        QTest::mouseClick(shopping, Qt::LeftButton);
        // One question for one click, with the name and the resolution that would be applied.
        QCOMPARE(asked, QStringList{"Kelto Shopping LIVE|720x1280 /30PFS"});
        QVERIFY(page && ResolutionGuidePage::find(&owner));
        QCOMPARE(SavedProfile(m_studio.main).uintOf("Video", "OutputCX"), uint64_t(1600));

        // Accepted: written, the callback runs, the page closes.
        agree = true;
        // Created after the declined click, so it counts only the signal of the accepted one.
        QSignalSpy updated(page.data(), &ResolutionGuidePage::resolutionUpdated);
        QTest::mouseClick(shopping, Qt::LeftButton);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(applied, 1);
        // The signal and the callback are checked directly after the click, while the page's
        // destruction may take a moment longer.
        QTRY_VERIFY(!page);
        // The platform's format is upright, 720x1280, so the height to be saved is 1280.
        QCOMPARE(SavedProfile(m_studio.main).uintOf("Video", "OutputCY"), uint64_t(1280));
        QCOMPARE(config_get_int(profile(), "SimpleOutput", "VBitrate"), int64_t(2500));

        // A second page closes the first; the flag false leaves none.
        QWidget other;
        ResolutionGuidePage::showResolutionGuide(&owner, {}, true);
        QPointer<ResolutionGuidePage> first = ResolutionGuidePage::find(&owner);
        ResolutionGuidePage::showResolutionGuide(&other, {}, true);
        QVERIFY(ResolutionGuidePage::find(&other));
        // The old page can no longer be found as soon as the new one is open; its object may go
        // later, which the next line waits for.
        QVERIFY(!ResolutionGuidePage::find(&owner));
        QTRY_VERIFY(!first);
        // The page belongs to the other widget, yet a call with the flag false and no parent
        // closes it too: there is one page for the whole program.
        ResolutionGuidePage::showResolutionGuide(nullptr, {}, false);
        QVERIFY(!ResolutionGuidePage::find(&other));
    }

    // Hiding the main view closes the page opened over it.
    void hidingMainViewClosesPage()
    {
        QWidget *view = tvc_get_main_view();
        QVERIFY(view);
        // Earlier cases hide the main view through showExposed, and only a visible view can be
        // hidden below.
        view->show();
        // Without a parent the page opens over the main view, so find is asked with that view.
        ResolutionGuidePage::showResolutionGuide(nullptr, {}, true);
        QPointer<ResolutionGuidePage> page = ResolutionGuidePage::find(view);
        QVERIFY(page);
        view->hide();
        QTRY_VERIFY(!page);
    }

    // The invalid-resolution notice: none while supported; otherwise at (25, 110), gone after 5 s.
    void invalidResolutionNotice()
    {
        QDialog dialog;
        dialog.resize(600, 500);
        QString visible;
        QVERIFY2(showExposed(dialog, &visible), qPrintable(visible));
        // 1366x768 is not in the RTMP policy of Tova. With type 1 the name has no platform policy
        // and counts as supported, so no notice comes; with type 3 it does.
        config_set_uint(profile(), "Video", "OutputCX", 1366);
        config_set_uint(profile(), "Video", "OutputCY", 768);
        ResolutionGuidePage::showTipForPlatform(&dialog, "Tova", 1);
        QVERIFY(!dialog.findChild<QFrame *>("CheckInvalidTipFrame"));
        // Started before the notice appears, so the measured time cannot be shorter than the
        // notice's life.
        QElapsedTimer clock;
        clock.start();
        ResolutionGuidePage::showTipForPlatform(&dialog, "Tova", 3);
        QPointer<QFrame> notice = dialog.findChild<QFrame *>("CheckInvalidTipFrame");
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(notice->pos(), TVCDpiHelper::calculate(&dialog, QPoint(25, 110)));
        // At scale 1 the dialog is 600 wide and the notice 550, which leaves 25 on each side.
        QCOMPARE(notice->width(), dialog.width() - TVCDpiHelper::calculate(&dialog, 50));
        QVERIFY(notice->findChild<QLabel *>("CheckInvalidTip")->text().contains("Tova"));
        // 15 seconds is only the limit for a slow machine; the lower bound on the next line checks
        // that the notice stayed long enough, with 10 ms of room for a timer that fires early.
        QTRY_VERIFY_WITH_TIMEOUT(!notice, 15000);
        QVERIFY(clock.elapsed() >= 4990);
        // Its close button ends it at once.
        ResolutionGuidePage::showInvalidResolutionTip(&dialog, "Tova");
        notice = dialog.findChild<QFrame *>("CheckInvalidTipFrame");
        QTest::mouseClick(notice->findChild<QPushButton *>("CheckInvalidTipCloseBtn"), Qt::LeftButton);
        QTRY_VERIFY(!notice);
    }

    // The bubble stands left of its widget, centred on it, with the arrow painted on its right.
    void tipBubble()
    {
        QWidget window;
        window.resize(400, 200);
        auto *button = new QPushButton(&window);
        button->setGeometry(300, 80, 20, 20);
        QString visible;
        QVERIFY2(showExposed(window, &visible), qPrintable(visible));
        auto *tip = new ResolutionTipFrame(&window);
        // Makes the tip a window of its own although it has a parent, so it is placed in global
        // coordinates, which is what the comparisons below use.
        tip->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        // Closing then also deletes the tip, so the guard pointer can show that the close button
        // worked.
        tip->setAttribute(Qt::WA_DeleteOnClose);
        tip->setAlignWidget(button);
        tip->setText("Check the recommended resolution here.");
        QPointer<ResolutionTipFrame> guard = tip;
        // Uses the default delay of 200 ms, so the tip is not visible yet when the call returns.
        tip->delayShow(true);
        QTRY_VERIFY(tip->isVisible());
        const QPoint buttonTop = button->mapToGlobal(QPoint(0, 0));
        // QRect::right() is x + width - 1; with 1 added it is the first column after the tip,
        // where the button has to begin.
        QTRY_COMPARE(tip->frameGeometry().right() + 1, buttonTop.x());
        // Its height follows the text again once the font has settled (the adjustment a moment
        // after the show), and the tip is centred on the button then.
        QTRY_COMPARE(tip->y(), buttonTop.y() - (tip->height() - 20) / 2);
        // The arrow's tip lies at width - 9 and the body ends at width - 17, so x = width - 12
        // meets only the arrow. At half height the point is inside; at y = 2, far above the narrow
        // arrow, it is outside.
        QVERIFY(tip->bubblePath().contains(QPointF(tip->width() - 12, tip->height() / 2.0)));
        QVERIFY(!tip->bubblePath().contains(QPointF(tip->width() - 12, 2)));
        // The click closes the frame, and the deletion that follows is deferred, so the guard is
        // polled.
        QTest::mouseClick(tip->findChild<QPushButton *>("CloseBtn"), Qt::LeftButton);
        QTRY_VERIFY(!guard);
    }
};

TVC_TEST_MAIN_STUDIO(tst_resolution_guide)
#include "tst_resolution_guide.moc"
