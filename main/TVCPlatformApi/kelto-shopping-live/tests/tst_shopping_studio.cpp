// The shopping-live platform in the real studio under X (first run, studio mode, the local
// services): the output checks before going live against the publish policy, and the one-time
// tip that offers the preferred portrait resolution and writes it into the profile.
#include "GoLiveStudio.h"
#include "KeltoShoppingTestChannel.h"
#include "ModalAnswerer.h"
#include "ServicesStandIn.h"

#include "ResolutionGuidePage.h"
#include "TVCPlatformKeltoShoppingLIVE.h"
#include "TVCSyncServerManager.h"
#include "TVCTranslator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <util/config-file.h>

using tvc::test::GoLiveStudio;
using tvc::test::ModalAnswerer;
using tvc::test::waitFor;
using Platform = TVCPlatformKeltoShoppingLIVE;

namespace {

// Gives the policy the map form that the server manager holds. A JSON array arrives as a list and
// a bare string stays a string, so both notations used in the rows below reach the check
// unchanged. Text that does not parse would yield an empty map, the same as "{}".
QVariantMap policyOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

} // namespace

// The studio, its profile and the process-wide maps and lists are shared by all tests here, so
// each test sets its own output first and puts back or clears the shared data it replaced.
class tst_shopping_studio : public QObject {
    Q_OBJECT

    tvc::test::ServicesStandIn m_services;
    // Declared after the services so that it is destroyed before them, as members go in reverse
    // order.
    GoLiveStudio m_studio;
    TVCTranslator m_translator;

private slots:
    void initTestCase()
    {
        // A failure in this function makes QtTest skip the remaining tests. The order matters: the
        // services must run before the studio is pointed at them, and both steps precede the
        // start.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QVERIFY2(m_services.start(QString()), qPrintable(m_services.error()));
        QVERIFY(GoLiveStudio::useServices(m_services));
        QCoreApplication::installTranslator(&m_translator);
        QVERIFY(m_studio.start());
    }

    // Orientation first, then the policy entry of the output resolution and its frame rates;
    // the high-quality entry for a planned schedule that offers it. Each refusal says why.
    void outputChecks_data()
    {
        // The column types must match the row values exactly, hence the u suffix on the sizes;
        // QtTest asserts on a mismatch.
        QTest::addColumn<uint>("cx");
        QTest::addColumn<uint>("cy");
        QTest::addColumn<QString>("fps");
        QTest::addColumn<QByteArray>("policy");
        QTest::addColumn<bool>("highQuality");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("alert"); // a part of the alert's text; empty: none

        // The first entry mixes both notations: 720x1280 has a list of rates, 1080x1080 a single
        // string. So 1080x1080 passes at 30 and fails at 25, while 720x1280 would take either.
        const QByteArray lists = R"({"keltoshoppinglive":{"720x1280":["25","30"],"1080x1080":"30"},
                                     "keltoshoppingliveSlvHigh":{"1080x1920":["30"]}})";
        const QString horizontal = QStringLiteral("portrait only");
        const QString unsupported = QStringLiteral("is not supported by Shopping LIVE");
        QTest::newRow("square, single value") << 1080u << 1080u << "30" << lists << false << true << QString();
        QTest::newRow("landscape") << 1920u << 1080u << "30" << lists << false << false << horizontal;
        QTest::newRow("portrait, rate listed") << 720u << 1280u << "30" << lists << false << true << QString();
        QTest::newRow("portrait, rate not listed") << 720u << 1280u << "60" << lists << false << false << unsupported;
        QTest::newRow("square, other rate") << 1080u << 1080u << "25" << lists << false << false << unsupported;
        QTest::newRow("resolution not listed") << 480u << 854u << "30" << lists << false << false << unsupported;
        QTest::newRow("high quality entry") << 1080u << 1920u << "30" << lists << true << true << QString();
        // 720x1280 at 30 is listed, but only in the usual entry. With the high-quality flag set it
        // must fail, which shows that the two entries are not merged.
        QTest::newRow("high quality refuses the usual entry")
            << 720u << 1280u << "30" << lists << true << false << unsupported;
        // Same output as the passing portrait row, so the empty policy alone causes the refusal.
        QTest::newRow("policy missing") << 720u << 1280u << "30" << QByteArray("{}") << false << false
                                        << QStringLiteral("resolution rules are not loaded");
    }
    void outputChecks()
    {
        QFETCH(uint, cx);
        QFETCH(uint, cy);
        QFETCH(QString, fps);
        QFETCH(QByteArray, policy);
        QFETCH(bool, highQuality);
        QFETCH(bool, passes);
        QFETCH(QString, alert);
        m_studio.setOutput(cx, cy, fps.toUtf8().constData());
        // A reference to the manager's own map, so the assignment below changes what the check
        // reads; kept is a separate copy for putting it back.
        QVariantMap &supported = TVCSyncServerManager::instance()->getSupportedResolutionFPS();
        const QVariantMap kept = supported;
        supported = policyOf(policy);

        Platform shop;
        TVCKeltoShoppingLIVEAPI::ScheduleInfo schedule;
        schedule.id = QStringLiteral("s-1");
        schedule.broadcastType = QStringLiteral("PLANNING");
        schedule.highQualityAvailable = highQuality;
        shop.getLiveInfoScheduleList() = {schedule};
        Platform::PrepareInfo info;
        // Carries only the id; the high-quality flag sits on the schedule in the list, so the
        // check has to find it there by this id.
        info.scheduleId = schedule.id;

        ModalAnswerer answerer;
        const bool result = shop.checkResolutionSupported(info);
        // Put back before any comparison, because a failing QCOMPARE returns at once and would
        // leave this row's policy to the following rows.
        supported = kept;
        QCOMPARE(result, passes);
        if (alert.isEmpty()) {
            QVERIFY2(answerer.texts.isEmpty(), qPrintable(answerer.texts.join(QLatin1Char('|'))));
        } else {
            QCOMPARE(answerer.texts.size(), 1);
            QVERIFY2(answerer.said(alert), qPrintable(answerer.texts.first()));
        }
    }

    // A landscape output: the tip offers the guide's portrait resolution once; taking it writes
    // the resolution, the frame rate and the shopping bit rate into the profile.
    void resolutionTipOnce()
    {
        // Differs from the offer in width, height and rate, so the values checked later cannot be
        // left over from this call.
        m_studio.setOutput(1920, 1080, "60");
        QVariantList &guide = ResolutionGuidePage::getResolutionGuideList();
        guide = {QVariantMap{{"channel_name", "kelto shopping live"}, {"PreferResolution", "720x1280 /30PFS"}}};
        config_t *shopping = App()->ShoppingConfig();
        QVERIFY(shopping);
        // Marks the tip as not yet shown, whatever an earlier run stored. The section and key are
        // looked up by these exact spellings.
        config_set_bool(shopping, "SupportReslolutionMessageInfo", "SupportReslolutionShowInfo", false);

        Platform shop;
        ModalAnswerer answerer;
        answerer.answer = QDialogButtonBox::Ok;
        shop.showResolutionTip();
        QCOMPARE(answerer.texts.size(), 1);
        // The tip quotes the guide's string as it stands, "PFS" included, while the numbers 720,
        // 1280 and 30 are read out of it for the profile.
        QVERIFY2(answerer.said(QStringLiteral("portrait only")) && answerer.said(QStringLiteral("720x1280 /30PFS")),
                 qPrintable(answerer.texts.first()));
        config_t *profile = m_studio.main->GetProfileConfig();
        QCOMPARE(config_get_uint(profile, "Video", "OutputCX"), 720u);
        QCOMPARE(config_get_uint(profile, "Video", "OutputCY"), 1280u);
        // The canvas follows the output; otherwise a landscape canvas would be scaled into a
        // portrait frame.
        QCOMPARE(config_get_uint(profile, "Video", "BaseCX"), 720u);
        QCOMPARE(config_get_uint(profile, "Video", "BaseCY"), 1280u);
        // Type 1 makes OBS take the whole-number rate from FPSInt.
        QCOMPARE(config_get_uint(profile, "Video", "FPSType"), 1u);
        QCOMPARE(config_get_uint(profile, "Video", "FPSInt"), 30u);
        // The bit rate is kept in two places: this key for the simple output mode, and the
        // encoder's JSON file read below.
        QCOMPARE(config_get_int(profile, "SimpleOutput", "VBitrate"), 2500);
        char path[512];
        QVERIFY(m_studio.main->GetProfilePath(path, sizeof(path), "streamEncoder.json") > 0);
        QFile encoder(QString::fromUtf8(path));
        QVERIFY(encoder.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(encoder.readAll()).object().value("bitrate").toInt(), 2500);
        QVERIFY(config_get_bool(shopping, "SupportReslolutionMessageInfo", "SupportReslolutionShowInfo"));

        // Once shown, never again, whatever the output.
        m_studio.setOutput(1920, 1080, "60");
        // The output is landscape again, so only the stored flag can hold the tip back. The
        // answerer is the same one, so its count stays at 1.
        shop.showResolutionTip();
        QCOMPARE(answerer.texts.size(), 1);
        guide.clear();
    }

    // The offer declined: nothing is written. A guide without the platform offers the portrait
    // default, the only one the platform takes.
    void recommendationDeclined()
    {
        QVariantList &guide = ResolutionGuidePage::getResolutionGuideList();
        // The only entry is landscape and for another platform, so a lookup that fell back to the
        // first entry would fail the checks below.
        guide = {QVariantMap{{"channel_name", "Twitch"}, {"PreferResolution", "1920x1080 /30PFS"}}};
        QCOMPARE(ResolutionGuidePage::getPreferResolutionString(QStringLiteral("Kelto Shopping LIVE")),
                 QStringLiteral("(720x1280/30FPS)"));
        const ResolutionInfo fallback = ResolutionGuidePage::getPreferResolution(QStringLiteral("Kelto Shopping LIVE"));
        QVERIFY(fallback.height > fallback.width);
        m_studio.setOutput(1920, 1080, "60");
        ModalAnswerer answerer;
        answerer.answer = QDialogButtonBox::Cancel;
        QVERIFY(!Platform::showRecommendResolution(QStringLiteral("offer")));
        QCOMPARE(answerer.texts.size(), 1);
        // Still the width set above; an accepted offer would have made it 720.
        QCOMPARE(config_get_uint(m_studio.main->GetProfileConfig(), "Video", "OutputCX"), 1920u);
        guide.clear();
    }
};

// The moc include that follows is needed because a Q_OBJECT class defined in a source file must
// have its generated code compiled in the same unit.
TVC_TEST_MAIN_STUDIO(tst_shopping_studio)
#include "tst_shopping_studio.moc"
