/*
 * Checks what the stream handler decides from the active platforms, the output video settings and
 * the policies: the frame rate text, whether a resolution is supported, which outro clip plays and
 * which watermark applies. The handler reads its input through two callbacks, one for the profile
 * and one for the platform list, so a test changes these and then asks. The watermark and the
 * loaded policies are shared state that outlasts a slot, so a slot that replaces a policy has to
 * load the built-in one again. The callbacks are detached before the profile is closed.
 */
#include "TestEnvironment.h"

#include "LogCapture.h"
#include "TestWait.h"
#include "ChannelCommonFunctions.h"
#include "channel-data.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCServerStreamHandler.h"
#include "TVCSyncServerManager.h"
#include "TVCVarnoData.h"
#include "frontkit.h"
#include "obs-ext.h"

#include <QFile>
#include <QTemporaryDir>

#include <util/config-file.h>

namespace {

using Platform = TVCServerStreamHandler::ActivePlatform;
using Platforms = QList<Platform>;

// The rows for RTMP destinations pass 3 as the type and the others keep 1. The two flags select
// the preset and the membership cases.
Platform channel(const QString &name, int type = 1, bool preset = false, bool fanship = false)
{
    Platform p;
    p.channelName = name;
    p.channelDataType = type;
    p.isPresetRTMP = preset;
    p.zorbiFanship = fanship;
    return p;
}

// A failed check returns from this helper only, so the caller goes on with the file missing or
// unchanged.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

} // namespace

// The macro has to stand at global scope, outside the unnamed namespace, and before the first data
// column of this type.
Q_DECLARE_METATYPE(Platforms)

class TestStreamPolicies : public QObject {
    Q_OBJECT

    config_t *m_profile = nullptr;
    // The callback returns this list anew on each call, so assigning to it is enough to change
    // what the handler sees.
    Platforms m_platforms;

    void setVideo(uint64_t cx, uint64_t cy, const QString &fps = QStringLiteral("30"))
    {
        config_set_uint(m_profile, "Video", "OutputCX", cx);
        config_set_uint(m_profile, "Video", "OutputCY", cy);
        // Type 0 makes the handler take the rate from FPSCommon. It has to be set each time,
        // because the last frame rate row leaves type 7 in the shared profile, which yields no
        // rate at all.
        config_set_uint(m_profile, "Video", "FPSType", 0);
        config_set_string(m_profile, "Video", "FPSCommon", fps.toUtf8().constData());
    }

    TVCServerStreamHandler *handler() { return TVCServerStreamHandler::instance(); }

private slots:
    void initTestCase()
    {
        // The built-in policies are read in the Korean region.
        tvc_set_gcc_data(QStringLiteral("KR"));
        const QString path = tvc::test::TestEnvironment::root() + QStringLiteral("/basic.ini");
        // CONFIG_OPEN_ALWAYS accepts a file that does not exist yet, so the test needs no profile
        // prepared beforehand.
        QCOMPARE(config_open(&m_profile, path.toUtf8().constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
        TVCServerStreamHandler::setProfileConfigSource([this] { return m_profile; });
        TVCServerStreamHandler::setActivePlatformsSource([this] { return m_platforms; });
        const QString library = TVCSyncServerManager::libraryFolder();
        // The rates are given both as a list and as a single text, since the handler has to accept
        // either form. These limits decide the expectations of the resolution rows below.
        writeFile(library + QStringLiteral("/Policy_Publish_v3.0.1.json"), R"({"supportedResolutionFPS": {
            "youtube": {"hasResolutionLimit": true, "resolutionFps": {"1920x1080": ["30", "60"]}},
            "twitch": {"hasResolutionLimit": true, "resolutionFps": {"1920x1080": "30"}},
            "afreecatv": {"hasResolutionLimit": true, "resolutionFps": {"1920x1080": "60"}},
            "keltoshoppinglive": {"hasResolutionLimit": true, "resolutionFps": {"1280x720": "30"}}}})");
        QVERIFY(TVCSyncServerManager::instance()->loadPublishPolicy());
        // The built-in limits of preset RTMP destinations.
        TVCVarnoData::instance()->getRtmpDestination();
    }

    void cleanupTestCase()
    {
        // Both callbacks capture this object, and one hands out the profile, so they go before the
        // profile is closed.
        TVCServerStreamHandler::setActivePlatformsSource({});
        TVCServerStreamHandler::setProfileConfigSource({});
        config_close(m_profile);
        obs_watermark_update(nullptr);
        TVCChannelDataAPI::shutdown();
    }

    void frameRateText_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("common");
        QTest::addColumn<int>("integer");
        QTest::addColumn<int>("num");
        QTest::addColumn<int>("den");
        QTest::addColumn<QString>("text");
        QTest::newRow("common") << 0 << "24 NTSC" << 0 << 0 << 0 << "24 NTSC";
        QTest::newRow("integer") << 1 << "" << 48 << 0 << 0 << "48";
        QTest::newRow("fraction") << 2 << "" << 0 << 50 << 1 << "50";
        // 30000 / 1001 is about 29.97 and 60000 / 1001 about 59.94; these keep two decimals,
        // unlike the row for 25 / 2, where 12.5 is cut to "12".
        QTest::newRow("29.97") << 2 << "" << 0 << 30000 << 1001 << "29.97";
        QTest::newRow("59.94") << 2 << "" << 0 << 60000 << 1001 << "59.94";
        QTest::newRow("truncated") << 2 << "" << 0 << 25 << 2 << "12";
        // A zero denominator gives an empty text instead of a division.
        QTest::newRow("denominator 0") << 2 << "" << 0 << 30 << 0 << "";
        // Every other field holds a usable rate here, so the empty result can only come from the
        // type.
        QTest::newRow("unknown type") << 7 << "30" << 30 << 30 << 1 << "";
    }
    void frameRateText()
    {
        QFETCH(int, type);
        QFETCH(QString, common);
        QFETCH(int, integer);
        QFETCH(int, num);
        QFETCH(int, den);
        QFETCH(QString, text);
        // All the keys are written for each row, because the profile is shared and a value from
        // the previous row would otherwise remain.
        config_set_uint(m_profile, "Video", "FPSType", uint64_t(type));
        config_set_string(m_profile, "Video", "FPSCommon", common.toUtf8().constData());
        config_set_uint(m_profile, "Video", "FPSInt", uint64_t(integer));
        config_set_uint(m_profile, "Video", "FPSNum", uint64_t(num));
        config_set_uint(m_profile, "Video", "FPSDen", uint64_t(den));
        QCOMPARE(handler()->getOutputFps(), text);
    }

    void resolutionCheck_data()
    {
        QTest::addColumn<Platforms>("platforms");
        QTest::addColumn<int>("cx");
        QTest::addColumn<int>("cy");
        QTest::addColumn<QString>("fps");
        QTest::addColumn<QString>("failed"); // the names in the alert; empty when it passes
        QTest::newRow("listed rate") << Platforms{channel("YouTube")} << 1920 << 1080 << "30" << "";
        // The rate has to match a listed one exactly: 29.97 is not accepted as 30.
        QTest::newRow("unlisted rate") << Platforms{channel("YouTube")} << 1920 << 1080 << "29.97" << "YouTube";
        QTest::newRow("single text") << Platforms{channel("Twitch")} << 1920 << 1080 << "30" << "";
        QTest::newRow("single text, other rate") << Platforms{channel("Twitch")} << 1920 << 1080 << "60" << "Twitch";
        // A platform with limits supports only the resolutions it lists, so the smaller 1280x720
        // fails as well.
        QTest::newRow("resolution missing") << Platforms{channel("YouTube")} << 1280 << 720 << "30" << "YouTube";
        // Every failing name enters the alert, in the order of the platforms and joined by commas.
        // AfreecaTV fails because it lists only 60.
        QTest::newRow("two fail") << Platforms{channel("Twitch"), channel("YouTube"), channel("afreecaTV")} << 1920
                                  << 1080 << "29.97" << "Twitch,YouTube,afreecaTV";
        // No limits known means no objection: this row and the next pass with a rate that fails
        // for YouTube.
        QTest::newRow("no key for the name") << Platforms{channel("Nowhere")} << 1920 << 1080 << "29.97" << "";
        QTest::newRow("no policy entry") << Platforms{channel("Facebook")} << 1920 << 1080 << "29.97" << "";
        // These limits come from the built-in destination list read at the start, not from the
        // publish policy: 1920x1080 at 30 is refused and 1280x720 at 30 accepted.
        QTest::newRow("preset RTMP limits") << Platforms{channel("CIRKLO", 3)} << 1920 << 1080 << "30" << "CIRKLO";
        QTest::newRow("preset RTMP within") << Platforms{channel("CIRKLO", 3)} << 1280 << 720 << "30" << "";
        // Only 1280x720 is listed for this platform, so it fails; the alert then carries its title
        // key instead of the channel name.
        QTest::newRow("shopping-live by its title") << Platforms{channel("Kelto Shopping LIVE")} << 1920 << 1080 << "30"
                                                    << "keltoshopping.liveinfo.title";
    }
    void resolutionCheck()
    {
        QFETCH(Platforms, platforms);
        QFETCH(int, cx);
        QFETCH(int, cy);
        QFETCH(QString, fps);
        QFETCH(QString, failed);
        m_platforms = platforms;
        setVideo(uint64_t(cx), uint64_t(cy), fps);
        // The preset text shows that the handler leaves the alert alone when the check passes.
        QString alert = QStringLiteral("untouched");
        QCOMPARE(handler()->isSupportedResolutionFPS(alert), failed.isEmpty());
        // The texts appear as their lookup keys, so a YouTube failure reads as the front key,
        // "YouTube" and the last key without separators.
        QCOMPARE(alert, failed.isEmpty() ? QStringLiteral("untouched")
                                         : QStringLiteral("Platform.resolution.fps.failed.front") + failed
                                               + QStringLiteral("Platform.resolution.fps.failed.last"));
    }

    // The outro key by the platforms and the clip by the orientation, put in place from the
    // built-in copies.
    void outroPolicy_data()
    {
        QTest::addColumn<Platforms>("platforms");
        QTest::addColumn<int>("cx");
        QTest::addColumn<int>("cy");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<uint>("timeoutMs");
        QTest::newRow("no platform") << Platforms{} << 1920 << 1080 << true << "outro_talvo.mp4" << 4000u;
        QTest::newRow("portrait") << Platforms{} << 1080 << 1920 << true << "outro_talvo_portrait.mp4" << 4000u;
        // Only a picture wider than it is high counts as landscape, so 1080 by 1080 takes the
        // portrait clip.
        QTest::newRow("square is portrait") << Platforms{} << 1080 << 1080 << true << "outro_talvo_portrait.mp4" << 4000u;
        // The service's own timeout of 3000 applies only while it is the sole platform; with a
        // second one the general entry and its 4000 are used.
        QTest::newRow("TV service alone") << Platforms{channel("KELTO TV")} << 1920 << 1080 << true << "outro_talvo.mp4"
                                          << 3000u;
        QTest::newRow("two platforms") << Platforms{channel("KELTO TV"), channel("YouTube")} << 1920 << 1080 << true
                                       << "outro_talvo.mp4" << 4000u;
        // A missing portrait clip is not replaced by the landscape one: the call reports false,
        // with no path and no timeout.
        QTest::newRow("no portrait clip") << Platforms{channel("ZORBI")} << 1080 << 1920 << false << "" << 0u;
        QTest::newRow("shopping-live has none") << Platforms{channel("Kelto Shopping LIVE")} << 1920 << 1080 << false
                                                << "" << 0u;
    }
    void outroPolicy()
    {
        QFETCH(Platforms, platforms);
        QFETCH(int, cx);
        QFETCH(int, cy);
        QFETCH(bool, found);
        QFETCH(QString, clip);
        QFETCH(uint, timeoutMs);
        m_platforms = platforms;
        setVideo(uint64_t(cx), uint64_t(cy));
        QString path;
        uint32_t timeout = 0;
        QCOMPARE(handler()->getOutroPolicy(path, timeout), found);
        QCOMPARE(QFileInfo(path).fileName(), clip);
        QCOMPARE(timeout, uint32_t(timeoutMs));
        if (found) {
            // There is no wait before this check, so the clip has to be in the library folder by
            // the time the call returns.
            QVERIFY(QFileInfo(path).isFile());
            QCOMPARE(QFileInfo(path).absolutePath(), TVCSyncServerManager::libraryFolder());
        }
    }

    void watermarkKeys_data()
    {
        QTest::addColumn<Platforms>("platforms");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("canOnOff");
        QTest::newRow("none") << Platforms{} << "talvo" << true;
        QTest::newRow("video service") << Platforms{channel("ZORBI")} << "zorbi" << false;
        QTest::newRow("membership") << Platforms{channel("ZORBI", 1, false, true)} << "zorbiFanship" << true;
        // Each of these platforms has a key of its own, and the shopping-live key is the one that
        // remains.
        QTest::newRow("last rule wins") << Platforms{channel("ZORBI"), channel("Kelto Shopping LIVE")} << "Keltoshopping"
                                        << true;
        // ZORBI follows the custom destination and would give "zorbi" if the walk went on. A
        // custom RTMP channel with the preset flag, as in the next row, does not stop it and keeps
        // the general key.
        QTest::newRow("custom RTMP ends the walk")
            << Platforms{channel("YouTube"), channel("Custom RTMP", 3), channel("ZORBI")} << "customrtmpNoInWhiteList"
            << false;
        QTest::newRow("whitelisted RTMP") << Platforms{channel("Custom RTMP", 3, true)} << "talvo" << true;
    }
    void watermarkKeys()
    {
        QFETCH(Platforms, platforms);
        QFETCH(QString, key);
        QFETCH(bool, canOnOff);
        m_platforms = platforms;
        setVideo(1920, 1080);
        // The chosen key is not returned by any call here, so it is read from the log; the capture
        // has to exist before the update writes its line.
        tvc::test::LogCapture log;
        handler()->updateWatermark();
        QVERIFY2(log.contains(QStringLiteral("platformKey=") + key, "PlatformService"),
                 qPrintable(log.messages("PlatformService").join('\n')));
        QString tip;
        // Starts as the opposite of the expected value, so the comparison fails if the handler
        // does not write it.
        bool can = !canOnOff;
        bool selected = false;
        handler()->getWatermarkPolicy(tip, can, selected);
        QCOMPARE(can, canOnOff);
        // No global switch here: only a watermark the user may not switch off is selected.
        QCOMPARE(selected, !canOnOff);
        QCOMPARE(tip, QStringLiteral("setting.static.text.watermark.always.display.tips"));
    }

    // The built-in image is put in place; the shopping-live key needs none.
    void watermarkFileInPlace()
    {
        m_platforms = {};
        const QString image = TVCSyncServerManager::libraryFolder() + QStringLiteral("/watermark_talvo.png");
        // With the image gone, the check below can only succeed by putting it back:
        // isValidWatermark() changes the folder and is no mere query.
        QFile::remove(image);
        QVERIFY(handler()->isValidWatermark());
        QVERIFY(QFileInfo(image).isFile());
        // A copied file can inherit read-only rights from its source, and a later replacement of
        // the image would then fail.
        QVERIFY(QFileInfo(image).isWritable());
        m_platforms = {channel("Kelto Shopping LIVE")};
        QVERIFY(handler()->isValidWatermark());
    }

    // A platform whose policy names no picture broadcasts without a watermark, not with an
    // empty one.
    void noPictureConfiguredShowsNone()
    {
        m_platforms = {};
        setVideo(1920, 1080);
        // Makes the watermark active first, so that its absence further down is the effect of the
        // changed policy.
        handler()->updateWatermark();
        QVERIFY(obs_watermark_is_active());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Policy_Watermark_PC_2.6.0.json"));
        QFile policy(file);
        QVERIFY(policy.open(QIODevice::WriteOnly));
        // The entry names no resource and the resource list is empty. Both regions have the same
        // entry, so the result does not depend on the country.
        policy.write(R"({"schemas": [{"name": "always"}], "resource": [],
                        "policy": {"kr": {"talvo": {"schema": "always", "canOnOff": true}},
                                   "others": {"talvo": {"schema": "always", "canOnOff": true}}}})");
        // Closing flushes the text to disk before the library opens the file by its path.
        policy.close();
        TVCSyncServerManager *library = TVCSyncServerManager::instance();
        QVERIFY(library->loadWatermarkPolicyFile(file));
        handler()->updateWatermark();
        QVERIFY(!obs_watermark_is_active());
        // The library instance is shared, and the next slot needs a watermark with a picture, so
        // the built-in policy is loaded again.
        QVERIFY(library->loadWatermarkPolicyFile(
            ChannelData::findFileInDir(channel_data::defaultSourcePath, QStringLiteral("Policy_Watermark_PC_2.6.0"))));
        handler()->updateWatermark();
        QVERIFY(obs_watermark_is_active());
    }

    // A recording start clears the watermark, unless a broadcast is live on the same picture.
    void recordStartClearsOnlyWithoutALive()
    {
        m_platforms = {};
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        // The result is not used; the call makes sure the handler exists to receive the signals,
        // also when this slot runs alone.
        handler();
        emit TVCPlatformApi::instance()->livePrepared(true);
        QVERIFY(obs_watermark_is_active());
        store->setBroadcastState(ChannelData::StreamStarted);
        // The new state may not be in force when the setter returns, and the handler's answer to
        // the recording depends on it.
        QVERIFY(tvc::test::waitFor([store] { return store->currentBroadcastState() == ChannelData::StreamStarted; }));
        emit store->recordStarting();
        QVERIFY(obs_watermark_is_active());
        store->setBroadcastState(ChannelData::ReadyState);
        QVERIFY(tvc::test::waitFor([store] { return store->currentBroadcastState() == ChannelData::ReadyState; }));
        // The capture starts after the first recording signal, so the logged line belongs to the
        // second one, sent without a live broadcast.
        tvc::test::LogCapture log;
        emit store->recordStarting();
        QVERIFY(!obs_watermark_is_active());
        QVERIFY(log.contains(QStringLiteral("record start clear watermark"), "PlatformService"));
        // A failed preparation hands nothing over.
        emit TVCPlatformApi::instance()->livePrepared(false);
        // The recording has just cleared the watermark, so a failed preparation that set it again
        // would show here.
        QVERIFY(!obs_watermark_is_active());
    }
};

TVC_TEST_GUILESS_MAIN(TestStreamPolicies)
#include "tst_stream_policies.moc"
