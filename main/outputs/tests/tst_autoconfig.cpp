// The auto-configuration wizard over real libobs with its stock modules and the main window:
// its rules and estimates as tables, the pages' start states and choices, the bandwidth test to
// nginx (what nginx recorded, the kept rate, going back while measuring), the stages' encoder
// choices without encoding, and what Finish writes into basic.ini.
#include "AutoConfigTestStudio.h"
#include "LogCapture.h"
#include "MediaProbe.h"
#include "ModalAnswerer.h"
#include "NginxRtmpServer.h"
#include "OutputsTestStage.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "AutoConfig.h"
#include "BasicOutputHandler.h"
#include "AutoConfigStreamPage.h"
#include "AutoConfigTestPage.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicForm.h"
#include "TVCPopupMenu.h"
#include "log-setup.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFormLayout>
#include <QImage>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>

#include <obs-module.h>
#include <obs.hpp>
#include <util/config-file.h>

#include <algorithm>
#include <cmath>
#include <memory>

// Runs a Qt Test class in which one main window, one profile and one libobs session serve all test
// functions, while each test that needs a wizard gets its own. The rule tests feed data rows
// straight into the autoconfig functions; the page tests build a wizard, set its fields or
// widgets, and then read back its fields, the profile file, the log or nginx's records. Qt Test
// calls the slots in the order they are declared, and that order matters: early tests count on the
// profile values set at the start, later ones empty the profile, and the last one registers
// encoder types that stay for the rest of the process.
Q_DECLARE_METATYPE(AutoConfig::EncoderKind)
Q_DECLARE_METATYPE(AutoConfig::RecordingQuality)

namespace {

// Upper limit in milliseconds for waits on the wizard's own stages. It has to exceed a whole
// measurement of one server, about 12.5 s, with plenty of room for a slow machine.
constexpr int kPatienceMs = 90000;

// Finds a descendant by type and object name at any depth. The result is null when there is no
// such widget, and opensEmpty relies on that to prove a box is gone; the callers that dereference
// it directly need the name to exist.
template<typename T> T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

// Collects the label texts of the first form layout found under the page, row by row. Without a
// form the list is empty, so a check that a caption is missing only means something next to a
// check that another one is present.
QStringList resultCaptions(AutoConfigTestPage *page)
{
    QStringList captions;
    auto *form = page->findChild<QFormLayout *>();
    // Rows that span both columns have no item in the label role and are skipped. A label item
    // that does exist must hold a QLabel, because the cast is used without a test.
    for (int row = 0; form && row < form->rowCount(); ++row)
        if (QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole))
            captions << qobject_cast<QLabel *>(item->widget())->text();
    return captions;
}

} // namespace

// The fixture keeps the window, the stage and the profile for the whole run. Whatever one test
// changes in the profile or in libobs is what the next one starts from, so a new test has to be
// placed with that in mind.
class tst_autoconfig : public QObject {
    Q_OBJECT

    TVCBasic *m_main = nullptr;
    // Started together with the main window in initTestCase, and stopped only after the window has
    // been deleted.
    tvc::test::OutputsTestStage m_stage;
    // Obtained from the main window and never freed here. It is the in-memory side of the profile,
    // so changes reach the file only through config_save.
    config_t *m_profile = nullptr;
    // Path of the same profile on disk. Tests read it through QSettings, so they see what was
    // really saved and not what is merely held in memory.
    QString m_profilePath;

    // The unique_ptr ends the wizard with the scope that holds it, also when a failed check
    // returns early, so no wizard outlives its test or the main window.
    std::unique_ptr<AutoConfig> makeWizard() { return std::make_unique<AutoConfig>(m_main); }

    static AutoConfigTestPage *testPage(AutoConfig *wizard)
    {
        // The wizard hands out plain QWizardPage pointers; the cast gives null if the page under
        // that id is of another type.
        return qobject_cast<AutoConfigTestPage *>(wizard->page(AutoConfig::TestPage));
    }

    // Runs the test page alone on the wizard's fields as they are; true when it finished.
    static bool runTestPage(AutoConfig *wizard)
    {
        // The start id must be set before show, because QWizard enters its start page when it is
        // first shown. Starting here skips the choice pages, so their validatePage never
        // overwrites the fields a test has set.
        wizard->setStartId(AutoConfig::TestPage);
        wizard->show();
        AutoConfigTestPage *page = testPage(wizard);
        auto *views = child<QStackedWidget>(page, "stackedWidget");
        // The wait ends on success or on the error view, so a failed stage does not cost the full
        // patience. The stage is then compared once more, which makes the result false both for an
        // error and for a timeout.
        return tvc::test::waitFor(
                   [page, views]() {
                       // View 2 of the stack is the error view; bandwidthConnectFailed checks its
                       // label.
                       return page->currentStage() == AutoConfigTestPage::Stage::Finished || views->currentIndex() == 2;
                   },
                   kPatienceMs)
               && page->currentStage() == AutoConfigTestPage::Stage::Finished;
    }

    // Removes every key the profile file holds.
    void clearProfile()
    {
        // Saving first puts keys that exist only in memory into the file, where the listing below
        // can find them. A failing QCOMPARE returns from this helper only, and the calling test
        // goes on with its failure recorded.
        QCOMPARE(config_save(m_profile), CONFIG_SUCCESS);
        // QSettings lists a key as section and name joined by a slash: SimpleOutput/VBitrate is
        // split at the first slash into SimpleOutput and VBitrate. Removal goes through the config
        // object, because a file edited behind its back would be overwritten by the next save.
        for (const QString &key : QSettings(m_profilePath, QSettings::IniFormat).allKeys())
            config_remove_value(m_profile, key.section(QLatin1Char('/'), 0, 0).toUtf8().constData(),
                                key.section(QLatin1Char('/'), 1).toUtf8().constData());
        QCOMPARE(config_save(m_profile), CONFIG_SUCCESS);
    }

    // A wizard whose stages only count: a hardware encoder is preferred, so nothing encodes.
    static void skipEncoding(AutoConfig *wizard)
    {
        // Both flags are set because they are separate fields: one says that some hardware encoder
        // exists, the other which one. The test machine's own detection result is overridden.
        wizard->hasHardwareEncoder = wizard->hasNvenc = true;
        wizard->preferHardware = true;
    }

private slots:
    void initTestCase()
    {
        // Checked before libobs starts, so a missing display gives a readable message. When
        // initTestCase fails, Qt Test runs none of the test functions.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        m_main = tvc::test::startAutoConfigStudio(m_stage, "autoconfig-session", QStringLiteral("autoconfig"),
                                                  &m_profilePath);
        QVERIFY(m_main);
        m_profile = m_main->GetProfileConfig();
        QVERIFY(m_profile);
        // Simple mode and a rate of 3300 are the known start values; opensEmpty later expects
        // exactly 3300 in the bitrate field. They are set before ResetOutputs so that the outputs
        // are rebuilt with them in place.
        config_set_string(m_profile, "Output", "Mode", "Simple");
        config_set_uint(m_profile, "SimpleOutput", "VBitrate", 3300);
        m_main->ResetOutputs();
    }

    void cleanupTestCase()
    {
        // The window goes first, while the stage it runs on is still up. If the start failed the
        // pointer is null and the delete does nothing.
        delete m_main;
        m_main = nullptr;
        // Objects released with deleteLater wait for an event loop, and none runs here. Sending
        // the deferred deletes by hand destroys them before the stage stops.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stage.stop();
    }

    // ---- rules and estimates
    void estimates_data()
    {
        // Minimum and upper rate in kbit/s for each size and frame rate. Neither grows in step
        // with the pixels per second: halving 1080p60 to 1080p30 lowers the minimum from 5800 to
        // 3961, not to 2900.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("upper");
        QTest::newRow("1080p60") << 1920 << 1080 << 60 << 5800 << 8750;
        QTest::newRow("1080p30") << 1920 << 1080 << 30 << 3961 << 5976;
        QTest::newRow("720p60") << 1280 << 720 << 60 << 2911 << 4392;
        QTest::newRow("720p30") << 1280 << 720 << 30 << 1988 << 3000;
    }
    void estimates()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, fps);
        QFETCH(int, minimum);
        // The cast drops any fraction before comparing, so the table holds whole kbit/s. The frame
        // rate is passed as a fraction, here always over 1.
        QCOMPARE(int(autoconfig::MinimumBitrateFor(width, height, fps, 1)), minimum);
        QFETCH(int, upper);
        QCOMPARE(int(autoconfig::UpperBitrateFor(width, height, fps, 1)), upper);
    }

    void upperBitrateSteps()
    {
        const ResolutionResult r720p30 = {1280, 720, 30, 1};
        // The second argument adds 14 %: 3000 * 1.14 = 3420. As 3420 is not a multiple of 50, the
        // addition must come after the rounding to steps.
        QCOMPARE(autoconfig::UpperBitrate(r720p30, false), 3000);
        QCOMPARE(autoconfig::UpperBitrate(r720p30, true), 3420);
        // Steps of 50 below the estimate.
        QCOMPARE(autoconfig::UpperBitrate({1280, 720, 60, 1}, false), 4350);
    }

    void clamp_data()
    {
        QTest::addColumn<QSize>("base");
        QTest::addColumn<QSize>("clamped");
        // The ultra wide row shows that the shape is kept: 2560x1080 has 2764800 pixels and
        // becomes 2216x935 with 2071960, just under the 2073600 of 1920x1080. The 1200p row shows
        // that a size a little above that area is left alone.
        QTest::newRow("2160p") << QSize(3840, 2160) << QSize(1920, 1080);
        QTest::newRow("ultra wide") << QSize(2560, 1080) << QSize(2216, 935);
        QTest::newRow("1200p stays") << QSize(1920, 1200) << QSize(1920, 1200);
        QTest::newRow("720p stays") << QSize(1280, 720) << QSize(1280, 720);
    }
    void clamp()
    {
        QFETCH(QSize, base);
        int width = base.width(), height = base.height();
        // Width and height are passed by reference and changed in place, so the test works on
        // copies of the base size.
        autoconfig::ClampBaseResolution(width, height);
        QFETCH(QSize, clamped);
        QCOMPARE(QSize(width, height), clamped);
    }

    void candidates()
    {
        // Zero over zero means no fixed rate. Each of the five sizes then comes at 60 and at 30,
        // which makes ten, ordered from the largest size down with 60 before 30.
        const auto free = autoconfig::Candidates(0, 0);
        QCOMPARE(int(free.size()), 10);
        QStringList sizes;
        // Each candidate is written as size@rate, with an exclamation mark when forced, so one
        // string comparison covers order, sizes, rates and flags. The sizes come from dividing
        // 1920x1080: a width of 853 is 1920 / 2.25 = 853.33 cut to a whole number.
        for (const ResolutionCandidate &c : free)
            sizes << QStringLiteral("%1x%2@%3%4")
                         .arg(int(1920 / c.divisor))
                         .arg(int(1080 / c.divisor))
                         .arg(c.fpsNum)
                         .arg(c.forced ? QStringLiteral("!") : QString());
        QCOMPARE(sizes.join(QLatin1Char(' ')),
                 QStringLiteral("1920x1080@60 1920x1080@30 1280x720@60 1280x720@30 1152x648@60 1152x648@30 "
                                "960x540@60 960x540@30 853x480@60 853x480@30!"));
        // A fixed rate: five sizes at that rate, the last forced.
        const auto fixed = autoconfig::Candidates(30, 1);
        QCOMPARE(int(fixed.size()), 5);
        for (size_t i = 0; i < fixed.size(); ++i) {
            // With a fixed rate the candidates carry no rate of their own; fpsNum stays 0 although
            // 30 was passed in.
            QCOMPARE(fixed[i].fpsNum, 0);
            QCOMPARE(fixed[i].forced, i == 4);
        }
        // With 2500 kbit/s the first three are below their minimum, so 720p30 is encoded first.
        int firstEncoded = -1;
        // Walks the list in order and stops at the first candidate the rate can carry. The
        // minimums are 5800, 3961 and 2911 for the first three and 1988 for 720p30, so 2500 first
        // suffices at index 3.
        for (size_t i = 0; i < free.size() && firstEncoded < 0; ++i)
            if (int(autoconfig::MinimumBitrateFor(int(1920 / free[i].divisor), int(1080 / free[i].divisor),
                                                  free[i].fpsNum, 1))
                <= 2500)
                firstEncoded = int(i);
        QCOMPARE(firstEncoded, 3);
    }

    void dataRateLimits()
    {
        // Neither argument decides alone: 4 and 8 give twice what 4 and 4 give, and 4 and 4 give
        // four times what 2 and 4 give. A high second argument can make up for a low first one, as
        // 2 and 12 reach the same limit as 8 and 16.
        QCOMPARE(autoconfig::SoftwareDataRateLimit(8, 16), 138241000LL);
        QCOMPARE(autoconfig::SoftwareDataRateLimit(2, 12), 138241000LL);
        QCOMPARE(autoconfig::SoftwareDataRateLimit(4, 8), 124417000LL);
        QCOMPARE(autoconfig::SoftwareDataRateLimit(4, 4), 62209000LL);
        QCOMPARE(autoconfig::SoftwareDataRateLimit(2, 4), 15553000LL);
        // The hardware limit takes a single core count. The value for 2 lies just above 1280 * 720
        // * 30 = 27648000 pixels per second, which agrees with the 720p30 that hardwareStages
        // expects below four cores.
        QCOMPARE(autoconfig::HardwareDataRateLimit(4), 138241000LL);
        QCOMPARE(autoconfig::HardwareDataRateLimit(2), 27649000LL);
    }

    void chooseResult_data()
    {
        QTest::addColumn<int>("fixedFps");
        QTest::addColumn<bool>("preferHighFps");
        QTest::addColumn<QSize>("second");
        QTest::addColumn<QSize>("chosen");
        // The first result is always 720p30 and the second is at 60. Preferring a high rate takes
        // 60 at 1152x648 but not at 960x540, where the loss of size is too great. With a fixed
        // rate the preference has no effect.
        QTest::newRow("60 preferred") << 0 << true << QSize(1152, 648) << QSize(1152, 648);
        QTest::newRow("60 too small") << 0 << true << QSize(960, 540) << QSize(1280, 720);
        QTest::newRow("resolution preferred") << 0 << false << QSize(1152, 648) << QSize(1280, 720);
        QTest::newRow("fixed rate") << 30 << true << QSize(1152, 648) << QSize(1280, 720);
    }
    void chooseResult()
    {
        QFETCH(QSize, second);
        // The order matters to the test: the first entry is the larger picture at 30, the second
        // the smaller one at 60.
        const std::vector<ResolutionResult> results = {{1280, 720, 30, 1}, {second.width(), second.height(), 60, 1}};
        QFETCH(int, fixedFps);
        QFETCH(bool, preferHighFps);
        const ResolutionResult r = autoconfig::ChooseResult(results, fixedFps, preferHighFps);
        QFETCH(QSize, chosen);
        QCOMPARE(QSize(r.width, r.height), chosen);
    }

    void measuredRate_data()
    {
        QTest::addColumn<int>("measured");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<int>("kept");
        // All rows test a start rate of 5000. Below 75 % of it, 70 % of the measured rate is kept:
        // 3000 * 0.7 = 2100. From 3750 upwards the full 5000 stays. Dropped frames force the 70 %
        // even at 4000, which gives 2800.
        QTest::newRow("below 75 %") << 3000 << false << 2100;
        QTest::newRow("at least 75 %") << 4000 << false << 5000;
        QTest::newRow("exactly 75 %") << 3750 << false << 5000;
        QTest::newRow("dropped frames") << 4000 << true << 2800;
    }
    void measuredRate()
    {
        QFETCH(int, measured);
        // measured kbit/s over 10 s.
        const uint64_t ns = 10000000000ULL;
        // Turns kbit/s into the bytes sent in ten seconds: 3000 * 1000 / 8 * 10 = 3750000. The
        // factors are applied in 64 bits and each division here comes out even, so no rounding
        // blurs the exact 75 % row.
        const uint64_t bytes = uint64_t(measured) * 1000 / 8 * 10;
        QFETCH(bool, dropped);
        QFETCH(int, kept);
        QCOMPARE(autoconfig::MeasuredServerRate(bytes, ns, 5000, dropped), kept);
    }

    void bestServer_data()
    {
        QTest::addColumn<QList<int>>("rates");
        QTest::addColumn<QList<int>>("connectMs");
        QTest::addColumn<int>("best");
        // Rates 300 apart count as close, and then the shorter connect time wins; 400 apart is no
        // longer close, and the faster rate wins even with twice the connect time.
        QTest::newRow("close: faster connect") << QList<int>{4000, 4300} << QList<int>{80, 40} << 1;
        QTest::newRow("close: slower connect") << QList<int>{4000, 4300} << QList<int>{40, 80} << 0;
        QTest::newRow("not close: faster rate") << QList<int>{4000, 4400} << QList<int>{40, 80} << 1;
        // A server that never connected is not a choice, even beside a slow one.
        QTest::newRow("failed first") << QList<int>{0, 300} << QList<int>{-1, 50} << 1;
        QTest::newRow("failed later") << QList<int>{300, 0} << QList<int>{50, -1} << 0;
        // With no usable server the answer is -1, so a caller must check the index before using
        // it.
        QTest::newRow("none connected") << QList<int>{0, 0} << QList<int>{-1, -1} << -1;
    }
    void bestServer()
    {
        QFETCH(QList<int>, rates);
        QFETCH(QList<int>, connectMs);
        std::vector<TestServer> servers;
        // A TestServer is filled in the order name, address, rate, connect time. A server that
        // never connected has rate 0 and connect time -1.
        for (int i = 0; i < rates.size(); ++i)
            servers.push_back({"s" + std::to_string(i), "rtmp://s", rates[i], connectMs[i]});
        QFETCH(int, best);
        QCOMPARE(autoconfig::ChooseBestServer(servers), best);
    }

    void testKey_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // The kind is the number of the ServiceKind value: 0 for Twitch, 2 for other services.
        // Trailing blanks and line ends are cut only where a test suffix is added; otherwise the
        // suffix would follow a line break inside the key.
        QTest::newRow("twitch trimmed") << 0 << "Twitch" << "live_1 \t\r\n" << "live_1?bandwidthtest";
        QTest::newRow("restream") << 2 << "Restream.io" << "k1 " << "k1?test=true";
        QTest::newRow("restream rtmp") << 2 << "Restream.io - RTMP" << "k1\n" << "k1?test=true";
        QTest::newRow("restream ftl") << 2 << "Restream.io - FTL" << "k1 " << "k1?test";
        // A service without a test mode gets its key back byte for byte, trailing blank and
        // newline included.
        QTest::newRow("other unchanged") << 2 << "YouTube - RTMPS" << "k1 \n" << "k1 \n";
    }
    void testKey()
    {
        QFETCH(QString, service);
        QFETCH(QString, key);
        QFETCH(int, kind);
        QFETCH(QString, expected);
        const std::string testKey = autoconfig::BandwidthTestKey(AutoConfig::ServiceKind(kind), service.toStdString(),
                                                                 key.toStdString());
        QCOMPARE(QString::fromStdString(testKey), expected);
    }

    void limitServers_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("autoServer");
        QTest::addColumn<QString>("kept");
        // Servers are named a, b, c and so on in list order, so the kept names show which
        // positions survive. Two servers are cut to the first one, and so are the Restream and
        // Mixer lists whatever their length.
        QTest::newRow("two") << 2 << 2 << "Other" << false << "a";
        QTest::newRow("none") << 0 << 2 << "Other" << false << "";
        QTest::newRow("restream") << 4 << 2 << "Restream.io - RTMP" << false << "a";
        QTest::newRow("mixer") << 4 << 2 << "Mixer.com - FTL" << false << "a";
        // With the automatic entry in front, the second entry b is dropped and the list ends after
        // three. Without that entry all four are kept.
        QTest::newRow("twitch auto") << 5 << 0 << "Twitch" << true << "a c d";
        QTest::newRow("twitch auto three") << 3 << 0 << "Twitch" << true << "a c ";
        QTest::newRow("twitch fixed") << 4 << 0 << "Twitch" << false << "a b c d";
        QTest::newRow("many others") << 4 << 2 << "Other" << false << "a b c d";
    }
    void limitServers()
    {
        std::vector<TestServer> servers;
        QFETCH(int, count);
        for (int i = 0; i < count; ++i)
            servers.push_back({std::string(1, char('a' + i)), "rtmp://x", 0, -1});
        QFETCH(int, kind);
        QFETCH(QString, service);
        QFETCH(bool, autoServer);
        autoconfig::LimitTestServers(servers, AutoConfig::ServiceKind(kind), service.toStdString(), autoServer);
        QStringList names;
        for (const TestServer &s : servers)
            names << QString::fromStdString(s.name);
        QFETCH(QString, kept);
        QCOMPARE(names.join(QLatin1Char(' ')), kept);
    }

    void regions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("usOnly");
        QTest::addColumn<bool>("euOnly");
        // The two flags say whether the server passes with only the US region chosen and with only
        // the EU region chosen. False in both means that it belongs to neither.
        QTest::newRow("twitch us") << 0 << "US West: Seattle" << true << false;
        QTest::newRow("twitch eu") << 0 << "EU: Paris" << false << true;
        QTest::newRow("twitch other") << 0 << "Australia: Sydney" << false << false;
        // The default entry passes under either region, since it is tied to none. Services other
        // than these two kinds are not filtered at all, even when the server name starts with EU.
        QTest::newRow("smashcast default") << 1 << "Default" << true << true;
        QTest::newRow("smashcast us") << 1 << "US-East: New York" << true << false;
        QTest::newRow("smashcast eu") << 1 << "EU-North: Stockholm" << false << true;
        QTest::newRow("smashcast asia") << 1 << "China: Beijing" << false << false;
        QTest::newRow("other service") << 2 << "EU: Paris" << true << true;
    }
    void regions()
    {
        QFETCH(int, kind);
        QFETCH(QString, server);
        auto wizard = makeWizard();
        wizard->serviceKind = AutoConfig::ServiceKind(kind);
        // The filter flag has to be on, or the region flags are not looked at; the last check of
        // this test relies on exactly that.
        wizard->regionFilter = true;
        wizard->regionUS = true;
        wizard->regionEU = wizard->regionAsia = wizard->regionOther = false;
        QFETCH(bool, usOnly);
        QCOMPARE(wizard->ServerMatchesRegions(server.toStdString()), usOnly);
        // The same wizard is asked twice with another region switched on, so the answer has to
        // follow the current flags and must not be remembered from the first call.
        wizard->regionUS = false;
        wizard->regionEU = true;
        QFETCH(bool, euOnly);
        QCOMPARE(wizard->ServerMatchesRegions(server.toStdString()), euOnly);
        // No filter, or every region: all pass.
        wizard->regionFilter = false;
        QVERIFY(wizard->ServerMatchesRegions(server.toStdString()));
    }

    // ---- pages
    // The main window's own service and key are never taken over.
    void opensEmpty()
    {
        // The window gets a service and key of its own first. Without them the empty fields below
        // would prove nothing.
        m_main->SetService(tvc::test::OutputsTestStage::customService(QStringLiteral("rtmp://127.0.0.1:1/live"),
                                                                      "main-window-key"));
        auto wizard = makeWizard();
        QVERIFY(wizard->serviceName.empty() && wizard->serverUrl.empty() && wizard->streamKey.empty());
        QVERIFY(!wizard->customServer);
        QVERIFY(child<QLineEdit>(wizard.get(), "key")->text().isEmpty());
        auto *service = child<QComboBox>(wizard.get(), "service");
        // Entry 0 is the custom server and the services start at 1. A service entry has no item
        // data, while the special entries do.
        QCOMPARE(service->currentIndex(), 1);
        QVERIFY(service->currentData().isNull());
        // Comes from the profile value set in initTestCase, so this test has to run before any
        // that empties the profile.
        QCOMPARE(child<QSpinBox>(wizard.get(), "bitrate")->value(), 3300);
        QCOMPARE(wizard->baseWidth, 1280);
        QCOMPARE(wizard->baseHeight, 720);
        // No hardware encoder here: the preference box is gone.
        QVERIFY(!child<QCheckBox>(wizard.get(), "preferHardware"));
        QVERIFY(!wizard->hasHardwareEncoder);
    }

    void fpsText_data()
    {
        QTest::addColumn<int>("num");
        QTest::addColumn<int>("den");
        QTest::addColumn<QString>("text");
        QTest::newRow("60") << 60 << 1 << "60";
        // 30000 / 1001 is 29.97003, shown with two decimals; whole rates are shown without any.
        QTest::newRow("29.97") << 30000 << 1001 << "29.97";
        QTest::newRow("24") << 24 << 1 << "24";
    }
    void fpsText()
    {
        QFETCH(int, num);
        QFETCH(int, den);
        QFETCH(QString, text);
        QCOMPARE(AutoConfigFpsText(num, den), text);
    }

    void videoPage_data()
    {
        QTest::addColumn<int>("fpsIndex");
        QTest::addColumn<int>("fixedNum");
        QTest::addColumn<bool>("preferHighFps");
        // The index is the position in the frame rate list: two preferences, the current rate,
        // then 30 and 60. The current rate is 30 here, so entries 2 and 3 give the same number,
        // and only fpsChoice tells them apart.
        QTest::newRow("prefer fps") << 0 << 0 << true;
        QTest::newRow("prefer resolution") << 1 << 0 << false;
        QTest::newRow("current") << 2 << 30 << false;
        QTest::newRow("30") << 3 << 30 << false;
        QTest::newRow("60") << 4 << 60 << false;
    }
    void videoPage()
    {
        auto wizard = makeWizard();
        auto *page = qobject_cast<AutoConfigVideoPage *>(wizard->page(AutoConfig::VideoPage));
        auto *canvas = child<QComboBox>(page, "canvasRes");
        auto *fps = child<QComboBox>(page, "fps");
        const QList<QScreen *> screens = QGuiApplication::screens();
        // The list holds the current size, one entry per screen and two fixed sizes, hence three
        // more than there are screens.
        QCOMPARE(canvas->count(), screens.size() + 3);
        QVERIFY(fps->itemText(2).contains(QStringLiteral("30")));
        // Screen 1 is the first after the current size; its size becomes the base.
        QVERIFY(canvas->itemText(1).contains(QStringLiteral("%1x%2").arg(screens[0]->size().width()).arg(screens[0]->size().height())));
        canvas->setCurrentIndex(1);
        QFETCH(int, fpsIndex);
        fps->setCurrentIndex(fpsIndex);
        // validatePage is what copies the widgets into the wizard's fields; calling it directly
        // avoids having to show the wizard and go through its pages.
        QVERIFY(page->validatePage());
        QCOMPARE(QSize(wizard->baseWidth, wizard->baseHeight), screens[0]->size());
        QFETCH(int, fixedNum);
        QCOMPARE(wizard->fixedFpsNum, fixedNum);
        // The denominator is 1 with a fixed rate and 0 without one, so 0 over 0 stands for a free
        // choice, as it does in autoconfig::Candidates.
        QCOMPARE(wizard->fixedFpsDen, wizard->fixedFpsNum ? 1 : 0);
        QFETCH(bool, preferHighFps);
        QCOMPARE(wizard->preferHighFps, preferHighFps);
        // The enum follows the order of the list entries. Inserting an entry in one without the
        // other breaks this.
        QCOMPARE(int(wizard->fpsChoice), fps->currentIndex());
        // The fixed sizes pack width and height into 16 bits each.
        canvas->setCurrentIndex(canvas->count() - 2);
        // Packed, 1920x1080 is 1920 * 65536 + 1080 = 125830200. Widths below 32768 keep the value
        // positive in an int.
        QCOMPARE(canvas->currentData().toInt(), (1920 << 16) | 1080);
    }

    void recordingSkipsStreamPage()
    {
        auto wizard = makeWizard();
        wizard->show();
        QCOMPARE(wizard->currentId(), int(AutoConfig::StartPage));
        child<QRadioButton>(wizard.get(), "prioritizeRecording")->click();
        QCOMPARE(int(wizard->priority), int(AutoConfig::Priority::Recording));
        wizard->next();
        QCOMPARE(wizard->currentId(), int(AutoConfig::VideoPage));
        QCOMPARE(wizard->page(AutoConfig::VideoPage)->nextId(), int(AutoConfig::TestPage));
        // The start page has already been left, yet clicking its button still changes the route:
        // nextId works from the current priority and not from the one in force when the page was
        // passed.
        child<QRadioButton>(wizard.get(), "prioritizeStreaming")->click();
        QCOMPARE(wizard->page(AutoConfig::VideoPage)->nextId(), int(AutoConfig::StreamPage));
    }

    void streamPage()
    {
        auto wizard = makeWizard();
        wizard->show();
        auto *page = wizard->streamPage;
        auto *service = child<QComboBox>(page, "service");
        auto *test = child<QCheckBox>(page, "doBandwidthTest");
        auto *bitrate = child<QSpinBox>(page, "bitrate");
        auto *key = child<QLineEdit>(page, "key");
        QVERIFY(test->isChecked());
        // isHidden is used throughout this test because the stream page is not the current page.
        // isVisible would be false for all its widgets, whatever the page had decided about them.
        QVERIFY(bitrate->isHidden());

        // YouTube: no bandwidth test; another service enables it again, unchecked.
        const int youtube = service->findText(QStringLiteral("YouTube - RTMPS"));
        // Index 0 is the custom entry and -1 means not found, so only a value above 0 is a real
        // service.
        QVERIFY(youtube > 0);
        service->setCurrentIndex(youtube);
        const int ytGaming = service->findText(QStringLiteral("YouTube / YouTube Gaming"));
        // Depends on the installed service list: the disabled test box is checked only when this
        // entry exists.
        if (ytGaming > 0) {
            service->setCurrentIndex(ytGaming);
            QVERIFY(!test->isChecked() && !test->isEnabled());
            service->setCurrentIndex(service->findText(QStringLiteral("Twitch")));
            QVERIFY(!test->isChecked() && test->isEnabled());
        }

        // Twitch with the test: start from 10000, lowered to the service's 6000.
        service->setCurrentIndex(service->findText(QStringLiteral("Twitch")));
        // Has to be checked by hand, because enabling the box again does not restore its tick.
        test->setChecked(true);
        QVERIFY(bitrate->isHidden());
        key->setText(QStringLiteral("tw-key"));
        // The seeded ingest list has the automatic entry: no region choice.
        QVERIFY(wizard->twitchAutoServer);
        auto *region = child<QGroupBox>(page, "region");
        QVERIFY(region->isHidden());
        QVERIFY(page->isComplete());
        // Without it the region group shows with nothing checked: not complete until one is.
        wizard->twitchAutoServer = false;
        // Changing the field does not notify the page, so the page's reaction to a new service is
        // run again by hand to apply it.
        page->ServiceChanged();
        QVERIFY(!region->isHidden());
        QVERIFY(!page->isComplete());
        // One region is enough; the other boxes stay empty.
        child<QCheckBox>(page, "regionEU")->setChecked(true);
        QVERIFY(page->isComplete());
        QVERIFY(page->validatePage());
        QCOMPARE(wizard->startBitrate, 6000);
        QCOMPARE(wizard->targetBitrate, 6000);
        QVERIFY(wizard->runBandwidthTest);
        QCOMPARE(int(wizard->serviceKind), int(AutoConfig::ServiceKind::Twitch));
        QCOMPARE(QString::fromStdString(wizard->streamKey), QStringLiteral("tw-key"));

        // Without the test the field's value is both the start and the proposed rate.
        test->setChecked(false);
        QVERIFY(!bitrate->isHidden());
        bitrate->setValue(4000);
        QVERIFY(page->validatePage());
        QCOMPARE(wizard->startBitrate, 4000);
        QCOMPARE(wizard->targetBitrate, 4000);
        QVERIFY(!wizard->runBandwidthTest);
        QVERIFY(!wizard->serverUrl.empty());

        // The custom entry needs an address and a key.
        service->setCurrentIndex(0);
        // Clears the Twitch key typed earlier, so that both required fields start out empty and
        // each one can be shown to be missing in turn.
        key->clear();
        QVERIFY(!page->isComplete());
        child<QLineEdit>(page, "customServer")->setText(QStringLiteral("rtmp://127.0.0.1/live"));
        QVERIFY(!page->isComplete());
        key->setText(QStringLiteral("k"));
        QVERIFY(page->isComplete());
        QVERIFY(child<QGroupBox>(page, "region")->isHidden());
        QVERIFY(page->validatePage());
        QVERIFY(wizard->customServer);
        QCOMPARE(QString::fromStdString(wizard->serverUrl), QStringLiteral("rtmp://127.0.0.1/live"));
        QCOMPARE(int(wizard->serviceKind), int(AutoConfig::ServiceKind::Other));

        // Show All: every service sorted, the one chosen before selected again.
        service->setCurrentIndex(service->findText(QStringLiteral("Twitch")));
        // Counted while only the common services are listed. The last entry is the one that
        // expands the list, so choosing it is an action and not a choice of service.
        const int common = service->count();
        service->setCurrentIndex(service->count() - 1);
        service->hidePopup();
        QVERIFY(service->count() > common);
        QCOMPARE(service->currentText(), QStringLiteral("Twitch"));
        // Item data 1 marks the entry that expands the list; it must be gone once everything is
        // shown.
        QCOMPARE(service->findData(1), -1);
        QStringList names;
        // Starts at 1 because the custom entry stays on top and is not part of the sorting. The
        // comparison is QString's own, by character code, so upper case comes before lower case.
        for (int i = 1; i < service->count(); ++i)
            names << service->itemText(i);
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
    }

    // The stream page fits the window that the smaller pages opened, and its custom server and
    // key fields keep every key typed into them.
    // The key label's site link reads on the dark theme: enough contrast with what is behind it.
    void siteLinkReadsOnTheTheme()
    {
        QFile theme(tvc::test::treePath(TVC_APP_DATA "/themes/Dark.qss"));
        QVERIFY(theme.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(theme.readAll()));
        {
            // The inner block destroys the wizard before the application's style sheet is taken
            // away again, so later tests run without the theme.
            auto wizard = makeWizard();
            wizard->show();
            QVERIFY(tvc::test::waitForWindowExposed(wizard.get()));
            auto *page = wizard->streamPage;
            auto *service = child<QComboBox>(page, "service");
            service->setCurrentIndex(service->findText(QStringLiteral("Twitch")));
            auto *label = child<QLabel>(page, "streamKeyLabel");
            QVERIFY(label->text().contains(QLatin1String("<a href")));
            // grab renders the label itself, so it works although the stream page is not the one
            // on display.
            const QImage shot = label->grab().toImage();
            QVERIFY(!shot.isNull());
            // Relative luminance as WCAG defines it: each sRGB channel is made linear, then
            // weighted, with green counting most. Black gives 0 and white gives 1.
            const auto luminance = [](const QColor &colour) {
                const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
                return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
            };
            // The link is the end of the text: its strongest pixels against the background.
            const double back = luminance(shot.pixelColor(shot.width() - 1, shot.height() - 1));
            double contrast = 1.0;
            for (int y = 0; y < shot.height(); ++y) {
                // Only the right third is searched. The plain caption text at the left would
                // otherwise supply the contrast and hide an unreadable link.
                for (int x = shot.width() * 2 / 3; x < shot.width(); ++x) {
                    const double pixel = luminance(shot.pixelColor(x, y));
                    // The WCAG contrast ratio, lighter over darker with 0.05 added to both, runs
                    // from 1 for equal colours to 1.05 / 0.05 = 21 for black on white. The maximum
                    // is kept because smoothed glyph edges blend into the background and would
                    // pull an average down.
                    contrast = std::max(contrast, (std::max(pixel, back) + 0.05) / (std::min(pixel, back) + 0.05));
                }
            }
            QVERIFY2(contrast >= 3.0, qPrintable(QString::number(contrast)));
        }
        qApp->setStyleSheet(QString());
    }

    void streamPageTyping()
    {
        auto wizard = makeWizard();
        wizard->setStartId(AutoConfig::StartPage);
        wizard->show();
        QVERIFY(tvc::test::waitForWindowExposed(wizard.get()));
        // Two steps lead from the start page over the video page to the stream page, so the window
        // keeps the size it was opened with. Starting at the stream page would let the window open
        // to fit it and hide a layout that is too wide.
        wizard->next();
        wizard->next();
        QCOMPARE(wizard->currentId(), int(AutoConfig::StreamPage));
        // Lets the pending layout run, so that the button positions measured below are final.
        QCoreApplication::processEvents();
        auto *page = wizard->streamPage;
        auto *cancel = wizard->button(QWizard::CancelButton);
        QVERIFY(cancel->isVisible());
        // The right edge of the Cancel button, mapped into the wizard's coordinates, must not pass
        // the window's width. For a button 80 wide that starts at 500, the window has to be at
        // least 580 wide.
        QVERIFY2(cancel->mapTo(wizard.get(), QPoint(cancel->width(), 0)).x() <= wizard->width(),
                 qPrintable(QStringLiteral("%1 wide in %2").arg(cancel->mapTo(wizard.get(), QPoint(cancel->width(), 0)).x()).arg(wizard->width())));
        child<QComboBox>(page, "service")->setCurrentIndex(0);
        wizard->activateWindow();
        // A widget only has the keyboard focus while its window is active, so the hasFocus check
        // below needs this wait.
        QVERIFY(tvc::test::waitForWindowActive(wizard.get()));
        for (const char *name : {"customServer", "key"}) {
            auto *edit = child<QLineEdit>(page, name);
            edit->setFocus();
            QVERIFY(edit->hasFocus());
            // Each key goes where the focus is, as the keyboard's would.
            for (char key : {'r', 't', 'm', 'p'})
                QTest::keyClick(QApplication::focusWidget(), key);
            QCOMPARE(edit->text(), QStringLiteral("rtmp"));
        }
    }

    // The custom server's bandwidth test: nginx records the test picture, the start rate is kept
    // when the link carries it, and the result table has no Service row.
    void bandwidthToNginx()
    {
        tvc::test::NginxRtmpServer nginx;
        QVERIFY2(nginx.start(), qPrintable(nginx.error()));
        auto wizard = makeWizard();
        skipEncoding(wizard.get());
        wizard->priority = AutoConfig::Priority::Streaming;
        wizard->runBandwidthTest = true;
        wizard->customServer = true;
        wizard->serverUrl = nginx.serverUrl().toStdString();
        wizard->streamKey = "bw-key";
        // Start and proposed rate are both 1000, so an unchanged target means the link was good
        // enough. From 750 kbit/s measured and without dropped frames the start rate is kept,
        // which a local server should manage easily.
        wizard->startBitrate = wizard->targetBitrate = 1000;
        QVERIFY(runTestPage(wizard.get()));
        QCOMPARE(wizard->targetBitrate, 1000);
        // A custom server has no display name, so its address stands in as the name.
        QCOMPARE(QString::fromStdString(wizard->serverName), nginx.serverUrl());
        QString why;
        QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(nginx.recordingOf(QStringLiteral("bw-key"))), 128,
                                          128, &why),
                 qPrintable(why));
        const QStringList captions = resultCaptions(testPage(wizard.get()));
        QVERIFY(!captions.contains(TVCApp::LocaleText("Basic.AutoConfig.StreamPage.Service")));
        // Shows that the result table was found and filled; without this the missing Service row
        // could simply be an empty table.
        QVERIFY(captions.contains(TVCApp::LocaleText("Basic.AutoConfig.StreamPage.Server")));
        // The test picture is gone: the canvas and the program are back.
        obs_video_info ovi = {};
        QVERIFY(obs_get_video_info(&ovi));
        QCOMPARE(int(ovi.output_width), 1280);
        // libobs returns the source with a reference added, and the wrapper releases it at the end
        // of the test.
        OBSSourceAutoRelease program = obs_get_output_source(0);
        QVERIFY(program);
    }

    // No server answers: the error view, and Finish stays off.
    void bandwidthConnectFailed()
    {
        auto wizard = makeWizard();
        skipEncoding(wizard.get());
        wizard->runBandwidthTest = true;
        wizard->customServer = true;
        // A loopback port on which the test expects no listener, so the connection fails without
        // leaving the machine.
        wizard->serverUrl = "rtmp://127.0.0.1:9/live";
        wizard->streamKey = "k";
        QVERIFY(!runTestPage(wizard.get()));
        AutoConfigTestPage *page = testPage(wizard.get());
        // runTestPage also returns false on a timeout; only the error view shows that the failure
        // was noticed and reported.
        QCOMPARE(child<QStackedWidget>(page, "stackedWidget")->currentIndex(), 2);
        QCOMPARE(child<QLabel>(page, "errorLabel")->text(),
                 TVCApp::LocaleText("Basic.AutoConfig.TestPage.TestingBandwidth.ConnectFailed"));
        QVERIFY(!page->isComplete());
    }

    // Back while a server is measured closes the test stream at once and starts no stage.
    void backWhileMeasuring()
    {
        tvc::test::NginxRtmpServer nginx;
        QVERIFY2(nginx.start(), qPrintable(nginx.error()));
        // Created before the wizard, so that the line logged at the start of the test stream is
        // captured.
        tvc::test::LogCapture log;
        auto wizard = makeWizard();
        skipEncoding(wizard.get());
        wizard->setStartId(AutoConfig::StreamPage);
        wizard->show();
        auto *page = wizard->streamPage;
        child<QComboBox>(page, "service")->setCurrentIndex(0);
        child<QLineEdit>(page, "customServer")->setText(nginx.serverUrl());
        child<QLineEdit>(page, "key")->setText(QStringLiteral("back-key"));
        child<QCheckBox>(page, "doBandwidthTest")->setChecked(true);
        {
            // The warning before a test stream to a service that is not Twitch: Yes goes on.
            tvc::test::ModalAnswerer answerer;
            // The warning is modal and next does not return until it is closed, so the answer has
            // to be prepared before the call.
            answerer.answer = QDialogButtonBox::Yes;
            wizard->next();
            QVERIFY(answerer.said(TVCApp::LocaleText("Basic.AutoConfig.StreamPage.StreamWarning.Text")));
        }
        QCOMPARE(wizard->currentId(), int(AutoConfig::TestPage));
        AutoConfigTestPage *test = testPage(wizard.get());
        auto *message = child<QLabel>(test, "subProgressLabel");
        const QString measuring = TVCApp::LocaleText("Basic.AutoConfig.TestPage.TestingBandwidth.Server").arg(nginx.serverUrl());
        // The label names the server only once its measurement is under way. Going back earlier
        // would test a stream that may not exist yet.
        QVERIFY(tvc::test::waitFor([message, &measuring]() { return message->text() == measuring; }, kPatienceMs));
        QVERIFY(log.contains(QStringLiteral("Auto-config wizard testing commencing"), "main/audio-config-test"));

        const QString accessLog = nginx.accessLogPath();
        QElapsedTimer since;
        since.start();
        wizard->back();
        QCOMPARE(wizard->currentId(), int(AutoConfig::StreamPage));
        // nginx's RTMP module logs a session when it ends. The key appearing in the access log
        // therefore proves that the stream was closed, and not merely that it was started.
        QVERIFY(tvc::test::waitFor(
            [&accessLog]() {
                // Opened anew at every poll, since nginx creates and extends the file while the
                // test waits. A file that is not there yet just counts as not found.
                QFile file(accessLog);
                return file.open(QIODevice::ReadOnly) && file.readAll().contains("back-key");
            },
            kPatienceMs));
        // Left running, the test stream would end after its 2.5 s start and 10 s measurement; well
        // under that is "at once", with room for a loaded machine.
        QVERIFY2(since.elapsed() < 6000, qPrintable(QString::number(since.elapsed())));
        // Nothing further runs: the queued calls of the cancelled stage change nothing.
        QCoreApplication::processEvents();
        // The stage remains where it was interrupted. Any later stage here would mean that a
        // queued call had carried the test on after Back.
        QCOMPARE(test->currentStage(), AutoConfigTestPage::Stage::Bandwidth);
        QVERIFY(!test->isComplete());
        QCOMPARE(child<QStackedWidget>(test, "stackedWidget")->currentIndex(), 0);
    }

    // Cancel while a server is measured ends the test stream and gives the picture back.
    void cancelWhileMeasuring()
    {
        tvc::test::NginxRtmpServer nginx;
        QVERIFY2(nginx.start(), qPrintable(nginx.error()));
        tvc::test::LogCapture log;
        {
            auto wizard = makeWizard();
            skipEncoding(wizard.get());
            wizard->runBandwidthTest = wizard->customServer = true;
            wizard->serverUrl = nginx.serverUrl().toStdString();
            wizard->streamKey = "cancel-key";
            wizard->setStartId(AutoConfig::TestPage);
            wizard->show();
            auto *message = child<QLabel>(testPage(wizard.get()), "subProgressLabel");
            const QString measuring =
                TVCApp::LocaleText("Basic.AutoConfig.TestPage.TestingBandwidth.Server").arg(nginx.serverUrl());
            QVERIFY(tvc::test::waitFor([message, &measuring]() { return message->text() == measuring; }, kPatienceMs));
            // Clicks the real button, so the whole path of a user's cancel runs, including the one
            // that hides the window.
            wizard->button(QWizard::CancelButton)->click();
            QVERIFY(!wizard->isVisible());
        }
        const QString accessLog = nginx.accessLogPath();
        QVERIFY(tvc::test::waitFor([&accessLog]() {
            QFile file(accessLog);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("cancel-key");
        }));
        QVERIFY(log.contains(QStringLiteral("Auto-config wizard testing stopping"), "main/audio-config-test"));
        obs_video_info ovi = {};
        QVERIFY(obs_get_video_info(&ovi));
        // A canvas still at the test picture's size would show here. The program source is checked
        // as well, because size and source are replaced separately.
        QCOMPARE(QSize(int(ovi.output_width), int(ovi.output_height)), QSize(1280, 720));
        OBSSourceAutoRelease program = obs_get_output_source(0);
        QVERIFY(program);
    }

    // The encoder stages on the machine's flags, with a hardware encoder so nothing encodes.
    void hardwareStages_data()
    {
        QTest::addColumn<bool>("nvenc");
        QTest::addColumn<bool>("qsv");
        QTest::addColumn<int>("priority");
        // The enum columns need their types declared as metatypes, as done at the top of the file;
        // addColumn and QFETCH do not compile without it.
        QTest::addColumn<AutoConfig::EncoderKind>("streaming");
        QTest::addColumn<AutoConfig::EncoderKind>("recording");
        QTest::addColumn<AutoConfig::RecordingQuality>("quality");
        using K = AutoConfig::EncoderKind;
        using Q = AutoConfig::RecordingQuality;
        // Only NVENC records with an encoder of its own while streaming. With the other two the
        // recording shares the stream and takes its quality. When recording has priority, the
        // hardware goes to the recording and the stream is left to x264.
        QTest::newRow("nvenc streaming") << true << false << 1 << K::Nvenc << K::Nvenc << Q::High;
        QTest::newRow("qsv streaming") << false << true << 1 << K::Qsv << K::SameAsStream << Q::SameAsStream;
        QTest::newRow("amf streaming") << false << false << 1 << K::Amf << K::SameAsStream << Q::SameAsStream;
        QTest::newRow("qsv recording") << false << true << 2 << K::X264 << K::Qsv << Q::High;
    }
    void hardwareStages()
    {
        auto wizard = makeWizard();
        wizard->hasHardwareEncoder = wizard->preferHardware = true;
        QFETCH(bool, nvenc);
        wizard->hasNvenc = nvenc;
        QFETCH(bool, qsv);
        wizard->hasQsv = qsv;
        // Exactly one kind is on in every row: a row with neither of the first two flags means
        // AMF. All three are assigned, so encoders found on the machine do not matter.
        wizard->hasAmf = !wizard->hasNvenc && !wizard->hasQsv;
        QFETCH(int, priority);
        wizard->priority = AutoConfig::Priority(priority);
        wizard->baseWidth = 1920;
        wizard->baseHeight = 1080;
        wizard->targetBitrate = 6000;
        QVERIFY(runTestPage(wizard.get()));
        QFETCH(AutoConfig::EncoderKind, streaming);
        QCOMPARE(wizard->streamingEncoder, streaming);
        QFETCH(AutoConfig::EncoderKind, recording);
        QCOMPARE(wizard->recordingEncoder, recording);
        QFETCH(AutoConfig::RecordingQuality, quality);
        QCOMPARE(wizard->recordingQuality, quality);
        // The search by arithmetic: 1080p60 when the cores allow it (6000 covers NVENC's 5800,
        // not the 6612 of the others, which take 1080p30), 720p30 on a small machine.
        QSize expected(1920, 1080);
        int fps = wizard->streamingEncoder == AutoConfig::EncoderKind::Nvenc
                          || wizard->priority == AutoConfig::Priority::Recording
                      ? 60
                      : 30;
        // This depends on the machine that runs the test, so the expected result is computed here
        // and not written into the table.
        if (os_get_physical_cores() < 4) {
            expected = QSize(1280, 720);
            fps = 30;
        }
        QCOMPARE(QSize(wizard->outputWidth, wizard->outputHeight), expected);
        QCOMPARE(wizard->fpsNum, fps);
    }

    // Finish writes exactly the keys of its table into basic.ini.
    void finishWritesProfile_data()
    {
        QTest::addColumn<int>("priority");
        QTest::addColumn<int>("fpsChoice");
        QTest::addColumn<AutoConfig::EncoderKind>("recording");
        QTest::addColumn<QStringList>("keys");
        // These keys are written in every case. The frame rate keys join them unless the current
        // rate is kept, and the stream keys only when streaming has priority.
        const QStringList general = {"Output/Mode", "SimpleOutput/RecQuality", "Video/BaseCX", "Video/BaseCY",
                                     "Video/OutputCX", "Video/OutputCY"};
        const QStringList fps = {"Video/FPSType", "Video/FPSCommon"};
        const QStringList stream = {"SimpleOutput/VBitrate", "SimpleOutput/StreamEncoder"};
        QTest::newRow("streaming") << 1 << 0 << AutoConfig::EncoderKind::SameAsStream << (general + fps + stream);
        QTest::newRow("streaming, own recorder")
            << 1 << 0 << AutoConfig::EncoderKind::Nvenc << (general + fps + stream + QStringList{"SimpleOutput/RecEncoder"});
        // Choice 2 keeps the current rate, so neither frame rate key may appear in the file.
        QTest::newRow("recording, current rate")
            << 2 << 2 << AutoConfig::EncoderKind::X264 << (general + QStringList{"SimpleOutput/RecEncoder"});
    }
    void finishWritesProfile()
    {
        QFETCH(int, priority);
        QFETCH(AutoConfig::EncoderKind, recording);
        // The profile holds only a key the stream results remove.
        clearProfile();
        // A stream result removes this key and a recording result leaves it alone, which is why it
        // is expected below only when the priority is not 1.
        config_set_bool(m_profile, "SimpleOutput", "UseAdvanced", true);
        QCOMPARE(config_save(m_profile), CONFIG_SUCCESS);

        auto wizard = makeWizard();
        wizard->priority = AutoConfig::Priority(priority);
        QFETCH(int, fpsChoice);
        wizard->fpsChoice = AutoConfig::FpsChoice(fpsChoice);
        wizard->customServer = true;
        wizard->serverUrl = "rtmp://127.0.0.1:1935/live";
        wizard->streamKey = "finish-key";
        // Differs from the 3300 the profile started with, so a stale value cannot pass for a
        // written one.
        wizard->targetBitrate = 3100;
        wizard->streamingEncoder = AutoConfig::EncoderKind::X264;
        wizard->recordingEncoder = recording;
        wizard->recordingQuality = recording == AutoConfig::EncoderKind::SameAsStream
                                       ? AutoConfig::RecordingQuality::SameAsStream
                                       : AutoConfig::RecordingQuality::High;
        wizard->baseWidth = 1280;
        wizard->baseHeight = 720;
        wizard->outputWidth = 1280;
        wizard->outputHeight = 720;
        wizard->fpsNum = 30;
        wizard->fpsDen = 1;
        // The window's status bar is told of the new video.
        QSignalSpy videoShown(m_main, &TVCBasic::statusBarDataChanged);
        // QWizard makes done protected while QDialog has it public. The call through the base
        // pointer is still virtual and reaches the wizard's own handling, as pressing Finish
        // would.
        static_cast<QDialog *>(wizard->wizard())->done(QDialog::Accepted);
        QCOMPARE(wizard->result(), int(QDialog::Accepted));
        QCOMPARE(videoShown.count(), 1);

        QSettings written(m_profilePath, QSettings::IniFormat);
        QStringList found = written.allKeys();
        found.sort();
        QFETCH(QStringList, keys);
        QStringList expected = keys;
        if (priority != 1)
            expected << QStringLiteral("SimpleOutput/UseAdvanced");
        // Both lists are sorted because only the set of keys matters. Comparing whole lists also
        // catches a key too many, not just a missing one.
        expected.sort();
        QCOMPARE(found, expected);
        QCOMPARE(written.value(QStringLiteral("Output/Mode")).toString(), QStringLiteral("Simple"));
        // The high recording quality is stored as Small, and sharing the stream's quality as
        // Stream.
        QCOMPARE(written.value(QStringLiteral("SimpleOutput/RecQuality")).toString(),
                 recording == AutoConfig::EncoderKind::SameAsStream ? QStringLiteral("Stream") : QStringLiteral("Small"));
        if (priority == 1) {
            QCOMPARE(written.value(QStringLiteral("SimpleOutput/VBitrate")).toInt(), 3100);
            QCOMPARE(written.value(QStringLiteral("SimpleOutput/StreamEncoder")).toString(), QStringLiteral("x264"));
            // The rate 30 over 1 is stored as the text of the common rate list, without the
            // denominator.
            QCOMPARE(written.value(QStringLiteral("Video/FPSCommon")).toString(), QStringLiteral("30"));
            // The main window streams to the chosen server from now on.
            OBSDataAutoRelease settings = obs_service_get_settings(m_main->GetService());
            QCOMPARE(QString::fromUtf8(obs_data_get_string(settings, "server")),
                     QStringLiteral("rtmp://127.0.0.1:1935/live"));
            QCOMPARE(QString::fromUtf8(obs_data_get_string(settings, "key")), QStringLiteral("finish-key"));
        }
        if (recording == AutoConfig::EncoderKind::Nvenc)
            QCOMPARE(written.value(QStringLiteral("SimpleOutput/RecEncoder")).toString(), QStringLiteral("nvenc"));
    }

    // Cancel writes nothing.
    void cancelWritesNothing()
    {
        // Starting from an empty file makes the check simple: a single key found afterwards was
        // written by the wizard.
        clearProfile();
        QCOMPARE(config_save(m_profile), CONFIG_SUCCESS);
        {
            auto wizard = makeWizard();
            wizard->show();
            // Ends the dialog the same way as in finishWritesProfile but with Rejected, so the
            // result code alone decides that nothing is saved.
            static_cast<QDialog *>(wizard->wizard())->done(QDialog::Rejected);
        }
        QVERIFY(QSettings(m_profilePath, QSettings::IniFormat).allKeys().isEmpty());
    }

    // The Tools menu runs the wizard modally and logs the step; a closed wizard writes nothing.
    void menuEntryRunsWizard()
    {
        clearProfile();
        tvc::test::LogCapture log;
        auto *entry = m_main->findChild<QAction *>(QStringLiteral("autoConfigure"));
        QVERIFY(entry);
        QVERIFY(m_main->form()->menuTools->actions().contains(entry));
        tvc::test::ModalAnswerer answerer;
        // The answerer must be in place before the trigger, because the wizard runs modally and
        // trigger returns only after it has been closed.
        answerer.closeOnly = true;
        entry->trigger();
        // Shows that a dialog really opened. Without it the empty profile at the end could also
        // come from a menu entry that does nothing.
        QVERIFY(!answerer.texts.isEmpty());
        bool stepped = false;
        // Other steps may be logged as well, so one matching record anywhere is enough; all four
        // fields must match in the same record.
        for (const auto &record : log.records())
            stepped = stepped
                      || (record.type == "uiStep" && record.module == "main/main-frame"
                          && record.controls == "Auto Configure" && record.action == "Click");
        QVERIFY(stepped);
        // The wizard must be deleted when it closes; left as a child of the window, it would pile
        // up with every use of the menu.
        QVERIFY(!m_main->findChild<AutoConfig *>());
        QVERIFY(QSettings(m_profilePath, QSettings::IniFormat).allKeys().isEmpty());
    }

    // Registered hardware encoder types are found, and the preference box then stays.
    void detectsHardwareEncoders()
    {
        // Registered types cannot be taken back while libobs runs, so this test stays last:
        // opensEmpty needs a machine without hardware encoders.
        static obs_encoder_info infos[3] = {};
        const char *ids[3] = {"ffmpeg_nvenc", "obs_qsv11", "amd_amf_h264"};
        for (int i = 0; i < 3; ++i) {
            infos[i].id = ids[i];
            infos[i].type = OBS_ENCODER_VIDEO;
            infos[i].codec = "h264";
            // libobs refuses an encoder type that lacks a name, create, destroy or encode
            // callback, so all four are filled in. They do no work, and create returns null, which
            // is enough because the wizard only has to find the types here.
            infos[i].get_name = [](void *) { return "fake hardware encoder"; };
            infos[i].create = [](obs_data_t *, obs_encoder_t *) -> void * { return nullptr; };
            infos[i].destroy = [](void *) {};
            infos[i].encode = [](void *, encoder_frame *, encoder_packet *, bool *) { return false; };
            obs_register_encoder(&infos[i]);
        }
        auto wizard = makeWizard();
        QVERIFY(wizard->hasHardwareEncoder && wizard->hasNvenc && wizard->hasQsv && wizard->hasAmf);
        auto *prefer = child<QCheckBox>(wizard.get(), "preferHardware");
        QVERIFY(prefer);
        // The box starts ticked, so found hardware is used unless the user declines it.
        QVERIFY(prefer->isChecked());
    }
};

// The moc include that follows is needed because the class with Q_OBJECT is defined in this source
// file and not in a header.
TVC_TEST_MAIN_STUDIO(tst_autoconfig)

#include "tst_autoconfig.moc"
