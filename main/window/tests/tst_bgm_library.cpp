// The free music library against the local services' catalogue: groups and rows, the parse rules,
// a failed fetch retried, choosing songs for the music dock, and audition heard on the monitoring
// device (a PulseAudio null sink) while the program's mix stays silent.
#include "CategoryButton.h"
#include "HttpTestServer.h"
#include "ItemsTestStage.h"
#include "ObsAudioCapture.h"
#include "ObsPluginModule.h"
#include "PulseAudioServer.h"
#include "ServicesStandIn.h"
#include "TVCBackgroundMusicView.h"
#include "TVCBgmDataManager.h"
#include "TVCBgmLibraryItem.h"
#include "TVCBgmLibraryView.h"
#include "TVCNetworkMonitor.h"
#include "TVCResCommonFuns.h"
#include "TVCToastMsgFrame.h"
#include "TestChildProcess.h"
#include "obs-ext-media.h"
#include "obs-test-ext.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <cmath>

// Writes straight to the running application object's members, so the suite can put its own window
// and text table in place without the program's normal startup.
class TVCAppTestAccess {
public:
    // The pointer is only borrowed: initTestCase hands in the stage's window, and cleanupTestCase
    // sets null again before the stage is stopped, so the application never points at a stopped
    // stage's window.
    static void setMainWindow(TVCBasic *main) { static_cast<TVCApp *>(qApp)->mainWindow = main; }
    // The program's English texts from the source tree.
    static bool loadEnglish()
    {
        // A table that is already loaded is kept, so a repeated call costs nothing. A failed load
        // leaves null, which becomes false and stops initTestCase at its QVERIFY.
        if (!App()->textLookup)
            App()->textLookup = text_lookup_create(tvc::test::treePathUtf8(TVC_LOCALE_DIR "/en-US.ini"));
        return App()->textLookup;
    }
};

namespace {

// The program's master mix, gathered by a raw audio callback.
struct MixCapture {
    // libobs calls capture from its audio thread while the test reads the results from its own, so
    // both sides take this lock.
    std::mutex mutex;
    // Largest absolute sample so far. It starts at zero and only grows, so a single audible sample
    // anywhere in the run stays visible in the final check.
    float peak = 0.0f;
    // Shows that the mix was really delivered. Without it a callback that was never called would
    // also leave peak at zero and look like silence.
    size_t frames = 0;
    static void capture(void *param, size_t, struct audio_data *audio)
    {
        auto *self = static_cast<MixCapture *>(param);
        std::lock_guard<std::mutex> lock(self->mutex);
        // Registered without a conversion, the callback receives the mix as planar float, so
        // data[0] is the first channel only. A null plane skips the loop, yet its frames are still
        // counted.
        const auto *samples = reinterpret_cast<const float *>(audio->data[0]);
        for (uint32_t i = 0; samples && i < audio->frames; ++i)
            self->peak = std::max(self->peak, std::fabs(samples[i]));
        self->frames += audio->frames;
    }
};

// Builds one catalogue song. The variants map the JSON key of a cut to its address, and each cut
// gets the same duration of 30. An empty map gives an empty properties object, which parseRules
// uses for a song without any cut.
QJsonObject songObject(const QString &title, bool recommend, const QMap<QString, QString> &variants)
{
    QJsonObject properties;
    for (auto it = variants.cbegin(); it != variants.cend(); ++it)
        properties.insert(it.key(), QJsonObject{{"url", it.value()}, {"duration", 30}});
    return QJsonObject{{"title", title}, {"producer", "P"}, {"recommendFlag", recommend}, {"properties", properties}};
}

} // namespace

class tst_bgm_library : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;
    tvc::test::PulseAudioServer pulse;
    tvc::test::ServicesStandIn services;
    TVCBackgroundMusicView *dock = nullptr;

    // The data manager is a singleton that outlives each library view, so both the file on disk
    // and the groups and choices in memory must go. Otherwise a test would start with the tabs or
    // chosen songs of the one before.
    static void resetCatalogue()
    {
        QFile::remove(TVCBgmLibraryView::MusicJsonPath());
        TVCBgmDataManager::Instance()->GetLibraryGroups().clear();
        TVCBgmDataManager::Instance()->ClearCachePlayList();
    }

    // The resource catalogue names url as the music module's catalogue.
    static void setCatalogueUrl(const QString &url)
    {
        // Overwrites the whole resource catalogue with a single entry. A failed QVERIFY here
        // returns from this helper only, though the running test is still marked as failed.
        const QString folder = TVCResCommonFuns::getAppLocationPath() + QStringLiteral("/resources");
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/category.json"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonArray{QJsonObject{{"categoryId", "music"}, {"resourceUrl", url}, {"version", 1}}})
                       .toJson());
    }

    // Places a catalogue where the library looks for its downloaded copy, wrapping the groups as
    // {"group": [...]}. The file is closed when the function returns, so the content is on disk
    // before the caller parses it.
    static void writeCatalogue(const QJsonArray &groups)
    {
        const QString path = TVCBgmLibraryView::MusicJsonPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonObject{{"group", groups}}).toJson());
    }

    // Keeps the container's own order, since the tests compare the sequence of groups and not just
    // which ones exist.
    static QStringList groupNames()
    {
        QStringList names;
        for (const auto &group : TVCBgmDataManager::Instance()->GetLibraryGroups())
            names << group.first;
        return names;
    }

    // Callers hold the result in a QScopedPointer, so the view is deleted at the end of the test,
    // even when a failed check returns early, while the dock lives on for the next one.
    TVCBgmLibraryView *openLibrary()
    {
        auto *library = new TVCBgmLibraryView(dock, TVCDpiHelper());
        library->resize(720, 650);
        // As the dock's "Add Music" menu connects it.
        connect(library, &TVCBgmLibraryView::AddCachePlayList, dock, &TVCBackgroundMusicView::OnAddCachePlayList);
        library->show();
        return library;
    }

    // An unknown title gives a null pointer, and the tests use the result without checking it, so
    // call this only once the tabs have appeared.
    static TVCBgmLibraryItem *row(TVCBgmLibraryView *library, const char *group, const char *title)
    {
        return library->GroupRows(QString::fromUtf8(group)).value(QString::fromUtf8(title));
    }

private slots:
    // The order matters: the sound server runs before libobs is told to monitor on the default
    // device, the texts are loaded before any widget shows them, and the window and modules exist
    // before the dock is created.
    void initTestCase()
    {
        QVERIFY2(pulse.start(), qPrintable(pulse.error()));
        QVERIFY(stage.start(640, 360));
        TVCAppTestAccess::setMainWindow(stage.main);
        QVERIFY(TVCAppTestAccess::loadEnglish());
        stage.main->InitTVCCallbacks();
        obs_audio_info audio = {};
        audio.samples_per_sec = 48000;
        audio.speakers = SPEAKERS_STEREO;
        QVERIFY(obs_reset_audio(&audio));
        QVERIFY(obs_set_audio_monitoring_device("Default", "default"));
        QVERIFY(tvc::test::loadStockModule("obs-ffmpeg"));
        QVERIFY(tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "talvo-bgm-plugins"));
        QVERIFY2(services.start(), qPrintable(services.error()));
        stage.main->createBackgroundMusicView();
        dock = stage.main->backgroundMusicView();
        QVERIFY(dock);
    }

    void cleanupTestCase()
    {
        stage.clearScenes();
        TVCAppTestAccess::setMainWindow(nullptr);
        stage.stop();
        services.stop();
        pulse.stop();
    }

    // Runs before each test. With no catalogue on disk, opening a library has to fetch one, and
    // setting the address again undoes the change failedFetchIsRetried makes.
    void init()
    {
        stage.newScene("Scene");
        resetCatalogue();
        setCatalogueUrl(services.baseUrl() + QStringLiteral("/res/music.json"));
    }

    // The services' catalogue: "HOT" first, each page by title, the empty group without a tab,
    // one row shared by "HOT" and the song's own group.
    void groupsAndRows()
    {
        QScopedPointer<TVCBgmLibraryView> library(openLibrary());
        // The catalogue arrives asynchronously, so the tabs are awaited and not checked at once.
        QTRY_COMPARE_WITH_TIMEOUT(library->GroupButtons().size(), 3, 20000);
        QStringList tabs;
        for (CategoryButton *tab : library->GroupButtons())
            tabs << tab->text();
        QCOMPARE(tabs, (QStringList{"HOT", "Calm", "Upbeat"}));
        QCOMPARE(library->CurrentGroup(), QStringLiteral("HOT"));
        QCOMPARE(library->GroupButtons().at(0)->property("status").toString(), QStringLiteral("selected"));
        QCOMPARE(library->GroupRows("HOT").keys(), (QStringList{"Morning Tide", "Zephyr Run"}));

        library->OnGroupButtonClicked(QStringLiteral("Calm"));
        QCOMPARE(library->GroupRows("Calm").keys(), (QStringList{"Amber Field", "Morning Tide"}));
        TVCBgmLibraryItem *shared = row(library.data(), "Calm", "Morning Tide");
        // Compares pointers: both pages must hold the very same widget, not two rows with equal
        // data.
        QCOMPARE(shared, row(library.data(), "HOT", "Morning Tide"));
        // The shared row takes on the group of the page being shown: it was opened under "HOT" and
        // reports "Calm" after the click.
        QCOMPARE(shared->Data().group, QStringLiteral("Calm"));
        // Only the cuts the song has show; the full one is chosen.
        TVCBgmLibraryItem *amber = row(library.data(), "Calm", "Amber Field");
        QVERIFY(amber->DurationButton(3)->isVisibleTo(amber) && amber->DurationButton(3)->isChecked());
        // Type 3 is the full cut and type 0 the 15-second one. isVisibleTo asks whether the button
        // would show if its row did, so the result does not depend on the page being open.
        for (int type = 0; type < 3; ++type)
            QVERIFY(!amber->DurationButton(type)->isVisibleTo(amber));
        QVERIFY(shared->DurationButton(0)->isVisibleTo(shared) && !shared->DurationButton(2)->isVisibleTo(shared));

        library->OnGroupButtonClicked(QStringLiteral("HOT"));
        QVERIFY(shared->isVisible());
        QVERIFY(!amber->isVisible());
    }

    void parseRules()
    {
        // "First" covers a repeated title and a song with one refused address; "Nothing" has no
        // songs at all; "Dropped" has songs, but none with a usable address.
        writeCatalogue(QJsonArray{
            QJsonObject{{"groupId", "First"},
                        {"items", QJsonArray{songObject("B song", false, {{"durationFullMusicInfo", "http://h/b-full.mp3"}}),
                                             songObject("A song", false,
                                                        {{"durationFullMusicInfo", "file:///etc/passwd"},
                                                         {"duration15SecondsMusicInfo", "https://h/a-15.mp3"}}),
                                             songObject("B song", false, {{"durationFullMusicInfo", "http://h/other.mp3"}})}}},
            QJsonObject{{"groupId", "Nothing"}, {"items", QJsonArray{}}},
            QJsonObject{{"groupId", "Dropped"},
                        {"items", QJsonArray{songObject("Local", false, {{"durationFullMusicInfo", "file:///tmp/x.mp3"}}),
                                             songObject("Bare", false, {})}}}});
        // Called directly on the written file, so the rules are checked without a view or a
        // network request.
        TVCBgmLibraryView::ParseMusicJson();
        // No recommended song: no "HOT"; the empty group has no entry, the dropped one stays.
        QCOMPARE(groupNames(), (QStringList{"First", "Dropped"}));
        const TVCBgmDataManager::Songs first = TVCBgmDataManager::Instance()->GetLibraryGroup("First");
        // The file lists B, A, B; the result is sorted by title, and the first "B song" wins over
        // the later one with the same title.
        QCOMPARE(first.keys(), (QStringList{"A song", "B song"}));
        QCOMPARE(first.value("B song").GetUrl(3), QStringLiteral("http://h/b-full.mp3"));
        // A file address never reaches the media source.
        QVERIFY(first.value("A song").GetUrl(3).isEmpty());
        QCOMPARE(first.value("A song").GetUrl(0), QStringLiteral("https://h/a-15.mp3"));
        // The type stays at 3 although this song's only remaining address belongs to cut 0, so a
        // chosen type does not prove that its address exists.
        QCOMPARE(first.value("A song").duration_type, 3);
        QVERIFY(TVCBgmDataManager::Instance()->GetLibraryGroup("Dropped").isEmpty());
    }

    void failedFetchIsRetried()
    {
        tvc::test::HttpTestServer server;
        QVERIFY(server.start());
        // Atomic because the handler counts while the test reads, whichever thread the server runs
        // it on.
        std::atomic<int> asked{0};
        const QByteArray catalogue = QJsonDocument(QJsonObject{
            {"group", QJsonArray{QJsonObject{
                          {"groupId", "Retry"},
                          {"items", QJsonArray{songObject("Song", true, {{"durationFullMusicInfo", "http://h/s.mp3"}})}}}}}})
                                         .toJson();
        server.route("GET", "/music.json", [&asked, catalogue](const tvc::test::RecordedRequest &) {
            // The first request makes asked 1 and gets status 500; the second makes it 2 and gets
            // the real catalogue, as would any later one.
            return ++asked == 1 ? tvc::test::HttpTestResponse::json("{\"error\":1}", 500) : tvc::test::HttpTestResponse::json(catalogue);
        });
        setCatalogueUrl(server.urlString(QStringLiteral("/music.json")));
        // A present but empty catalogue is fetched again.
        writeCatalogue(QJsonArray());
        // writeCatalogue creates the folder and file, then the cut to zero bytes leaves a file
        // that exists but holds no JSON at all.
        QFile(TVCBgmLibraryView::MusicJsonPath()).resize(0);
        // Must exist before the library opens, because the failed fetch raises its alert while the
        // test is still waiting for tabs. It answers OK and keeps the alert's text.
        tvc::test::AlertAnswer retry(QDialogButtonBox::Ok);
        QScopedPointer<TVCBgmLibraryView> library(openLibrary());
        // One song yields two tabs: "Retry" is its own group, and its recommend flag also puts it
        // in "HOT".
        QTRY_COMPARE_WITH_TIMEOUT(library->GroupButtons().size(), 2, 20000);
        // Exactly two requests and one alert: the failure is reported once, and the retry is not
        // repeated after it succeeds.
        QCOMPARE(asked.load(), 2);
        QCOMPARE(retry.texts.size(), 1);
        QCOMPARE(groupNames(), (QStringList{"HOT", "Retry"}));
    }

    // Two cuts of one song are two choices, the same cut twice a toast; OK leaves out what the
    // playlist already has.
    void chooseAndAdd()
    {
        // The scene item takes its own reference, so the source outlives this handle. The dock
        // notices the new source later, hence the wait for its name.
        OBSSourceAutoRelease source = obs_source_create(kBgmSourceId, "Music", nullptr, nullptr);
        obs_scene_add(stage.scene.Get(), source);
        QTRY_COMPARE(dock->currentSourceName(), QStringLiteral("Music"));
        QScopedPointer<TVCBgmLibraryView> library(openLibrary());
        QTRY_COMPARE_WITH_TIMEOUT(library->GroupButtons().size(), 3, 20000);
        TVCBgmLibraryItem *zephyr = row(library.data(), "HOT", "Zephyr Run");
        TVCBgmLibraryItem *morning = row(library.data(), "HOT", "Morning Tide");
        // Morning Tide (full) is in the playlist already.
        TVCBgmItemData listed = morning->Data();
        listed.group = QStringLiteral("HOT");
        // Goes straight to the dock and bypasses the library's list of choices, so the counts
        // below do not include it.
        dock->OnAddCachePlayList({listed});
        QTRY_VERIFY(dock->IsUrlInPlayList(listed.GetUrl(3)));

        library->OnAddButtonClicked(zephyr);
        QVERIFY(zephyr->IsAdded());
        QCOMPARE(library->CountText(), QStringLiteral("<span style='color:#effc35'>1 song</span> selected"));
        // The added mark belongs to the chosen cut, not the song: the full cut stays chosen while
        // the row, now on cut 1, counts as not added.
        zephyr->DurationButton(1)->click();
        QTRY_VERIFY(!zephyr->IsAdded());
        library->OnAddButtonClicked(zephyr);
        library->OnAddButtonClicked(zephyr);
        QTRY_COMPARE(library->Toast()->GetMessage(), TVCApplication::LocaleText("Bgm.Add.Free.Music.Once"));
        library->OnAddButtonClicked(morning);
        // The three are Zephyr Run full, Zephyr Run cut 1 and Morning Tide full; the refused
        // second click on cut 1 adds nothing.
        QCOMPARE(TVCBgmDataManager::Instance()->GetCachePlayListCount(), 3);
        QCOMPARE(library->CountText(), QStringLiteral("<span style='color:#effc35'>3 songs</span> selected"));
        library->OnCheckedButtonClicked(morning);
        library->OnAddButtonClicked(morning);

        // The spy listens beside the dock's own connection, so the same signal can be inspected
        // here and still fill the playlist.
        QSignalSpy added(library.data(), &TVCBgmLibraryView::AddCachePlayList);
        library->OnOkButtonClicked();
        QCOMPARE(added.size(), 1);
        const auto songs = added.at(0).at(0).value<QVector<TVCBgmItemData>>();
        QStringList chosen;
        for (const TVCBgmItemData &song : songs)
            chosen << QStringLiteral("%1/%2").arg(song.title).arg(song.duration_type);
        // Morning Tide was chosen too, but its full cut is already in the playlist, so two of the
        // three choices are sent, cut 1 ahead of the full one.
        QCOMPARE(chosen, (QStringList{"Zephyr Run/1", "Zephyr Run/3"}));
        QCOMPARE(TVCBgmDataManager::Instance()->GetCachePlayListCount(), 0);
        QTRY_VERIFY(dock->IsUrlInPlayList(zephyr->GetUrl(1)));
    }

    // A listened song sounds on the monitoring device and never in the program's mix.
    void auditionOnMonitorOnly()
    {
        MixCapture mix;
        obs_add_raw_audio_callback(0, nullptr, &MixCapture::capture, &mix);
        // A failed check returns early: the mix must not keep a callback into this frame.
        struct RemoveCapture {
            // Declared after mix and therefore destroyed before it. Removal must name the same mix
            // index, function and parameter as the registration, or libobs would not find the
            // callback.
            MixCapture *mix;
            ~RemoveCapture() { obs_remove_raw_audio_callback(0, &MixCapture::capture, mix); }
        } removeCapture{&mix};
        QScopedPointer<TVCBgmLibraryView> library(openLibrary());
        QTRY_COMPARE_WITH_TIMEOUT(library->GroupButtons().size(), 3, 20000);
        library->OnGroupButtonClicked(QStringLiteral("Calm"));
        TVCBgmLibraryItem *amber = row(library.data(), "Calm", "Amber Field");
        amber->findChild<QPushButton *>(QStringLiteral("listenBtn"))->click();
        // Three separate stages are awaited: the address is taken, the toast announces the
        // preview, and the media source reports that it is playing. Recording starts only after
        // that.
        QTRY_COMPARE_WITH_TIMEOUT(library->CurrentAuditionUrl(), amber->GetUrl(3), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(library->Toast()->GetMessage(), TVCApplication::LocaleText("Bgm.Preview.Played"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(tvc_source_media_get_state(library->AuditionSource()), OBS_MEDIA_STATE_PLAYING, 30000);
        QTRY_VERIFY(amber->findChild<QPushButton *>(QStringLiteral("listenBtn"))->property("play").toBool());

        tvc::test::TestChildProcess parec;
        // Records what reaches the null sink, as mono 16-bit samples at 22050 per second, so no
        // sound hardware is needed.
        parec.start(QStringLiteral("parec"), {"-d", pulse.monitorName(), "--raw", "--format=s16le", "--rate=22050",
                                               "--channels=1", "--latency-msec=50"});
        QVERIFY(parec.waitForStarted(10000));
        QByteArray sound;
        // The condition itself collects the output: each poll appends what has arrived. One second
        // is 22050 samples of two bytes, so the wait ends above 44100 bytes.
        QTRY_VERIFY_WITH_TIMEOUT((sound += parec.readAllStandardOutput()).size() > 22050 * 2, 20000);
        parec.killAndWait();
        int loudest = 0;
        // Joins two bytes, low one first: 0x10 and 0x27 give 0x2710, or 10000. The bound i + 1
        // skips an odd last byte, and widening to int before abs keeps -32768 in range.
        for (int i = 0; i + 1 < sound.size(); i += 2)
            loudest = std::max(loudest, std::abs(int(qint16(quint8(sound[i]) | (quint8(sound[i + 1]) << 8)))));
        // The limit is about three percent of full scale (32768), so faint noise does not pass for
        // music.
        QVERIFY2(loudest > 1000, qPrintable(QString::number(loudest)));
        {
            std::lock_guard<std::mutex> lock(mix.mutex);
            // Checked before the peak, because silence means something only if the mix delivered
            // frames.
            QVERIFY(mix.frames > 0);
            QCOMPARE(mix.peak, 0.0f);
        }

        // Listening again stops it; the row shows the listen button again.
        amber->findChild<QPushButton *>(QStringLiteral("listenBtn"))->click();
        QTRY_VERIFY(library->CurrentAuditionUrl().isEmpty());
        QTRY_VERIFY(!amber->findChild<QPushButton *>(QStringLiteral("listenBtn"))->property("play").toBool());
        // Offline, nothing plays and the toast says why.
        TVCNetworkMonitor::Instance()->OnNotifyNetworkState(false);
        amber->findChild<QPushButton *>(QStringLiteral("listenBtn"))->click();
        QTRY_COMPARE(library->Toast()->GetMessage(), TVCApplication::LocaleText("Bgm.library.no.network"));
        QVERIFY(library->CurrentAuditionUrl().isEmpty());
        // The monitor is one shared instance, so the online state is put back for whatever uses it
        // next.
        TVCNetworkMonitor::Instance()->OnNotifyNetworkState(true);
    }
};

TVC_TEST_MAIN_STUDIO(tst_bgm_library)
#include "tst_bgm_library.moc"
