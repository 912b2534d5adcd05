// The wizard's software load test for real: x264 encodes the noise picture over a null output on
// this machine's llvmpipe, for a recording-priority run without hardware encoders.
#include "AutoConfigTestStudio.h"
#include "LogCapture.h"
#include "OutputsTestStage.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "AutoConfig.h"
#include "BasicOutputHandler.h"
#include "AutoConfigTestPage.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "log-setup.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QStackedWidget>

#include <obs.hpp>

class tst_autoconfig_load : public QObject {
    Q_OBJECT

    TVCBasic *m_main = nullptr;
    tvc::test::OutputsTestStage m_stage;

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QString profilePath;
        m_main = tvc::test::startAutoConfigStudio(m_stage, "autoconfig-load-session", QStringLiteral("load"),
                                                  &profilePath);
        QVERIFY(m_main && m_main->GetProfileConfig());
    }

    void cleanupTestCase()
    {
        delete m_main;
        m_main = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stage.stop();
    }

    void recordingRunEncodes()
    {
        tvc::test::LogCapture log;
        OBSSourceAutoRelease programBefore = obs_get_output_source(0);
        {
            AutoConfig wizard(m_main);
            QVERIFY(!wizard.hasHardwareEncoder);
            wizard.priority = AutoConfig::Priority::Recording;
            // A small canvas, so that every candidate keeps up on a loaded machine.
            wizard.baseWidth = 640;
            wizard.baseHeight = 360;
            wizard.setStartId(AutoConfig::TestPage);
            wizard.show();
            auto *page = qobject_cast<AutoConfigTestPage *>(wizard.page(AutoConfig::TestPage));
            auto *message = page->findChild<QLabel *>(QStringLiteral("subProgressLabel"));
            auto *views = page->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
            QStringList encoded;
            const QString prefix = TVCApp::LocaleText("Basic.AutoConfig.TestPage.TestingRes.Resolution").section(QLatin1Char('%'), 0, 0);
            QVERIFY(tvc::test::waitFor(
                [&]() {
                    if (!message->text().isEmpty() && message->text().startsWith(prefix)
                        && !encoded.contains(message->text()))
                        encoded << message->text();
                    return page->isComplete() || views->currentIndex() == 2;
                },
                120000));
            QVERIFY2(page->isComplete(), qPrintable(page->findChild<QLabel *>(QStringLiteral("errorLabel"))->text()));
            QVERIFY(!encoded.isEmpty());

            // The first candidate that kept up: 640x360 at 60, else one of the next ones.
            const QList<QSize> sizes = {QSize(640, 360), QSize(426, 240), QSize(384, 216)};
            QVERIFY(sizes.contains(QSize(wizard.outputWidth, wizard.outputHeight)));
            QVERIFY(wizard.fpsNum == 60 || wizard.fpsNum == 30);
            // The result is one of the candidates encoded; a loaded machine encodes more of them
            // before enough have kept up.
            const QString chosen = TVCApp::LocaleText("Basic.AutoConfig.TestPage.TestingRes.Resolution")
                                       .arg(wizard.outputWidth)
                                       .arg(wizard.outputHeight)
                                       .arg(wizard.fpsNum);
            QVERIFY2(encoded.contains(chosen), qPrintable(encoded.join(QLatin1Char('|'))));
            QCOMPARE(wizard.recordingEncoder, AutoConfig::EncoderKind::X264);
            QCOMPARE(wizard.recordingQuality, AutoConfig::RecordingQuality::High);

            // A recording run shows no stream rows.
            auto *form = page->findChild<QFormLayout *>();
            QVERIFY(form);
            QStringList captions;
            for (int row = 0; row < form->rowCount(); ++row)
                captions << qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget())->text();
            QVERIFY(!captions.contains(TVCApp::LocaleText("Basic.AutoConfig.StreamPage.Server")));
            QVERIFY(!captions.contains(TVCApp::LocaleText("Basic.Settings.Output.VideoBitrate")));
            QVERIFY(captions.contains(TVCApp::LocaleText("Basic.AutoConfig.TestPage.Result.RecordingEncoder")));
        }
        QVERIFY(log.contains(QStringLiteral("Auto-config wizard testing stopping"), "main/audio-config-test"));
        // The picture is the program's again, at its own size and rate.
        obs_video_info ovi = {};
        QVERIFY(obs_get_video_info(&ovi));
        QCOMPARE(QSize(int(ovi.output_width), int(ovi.output_height)), QSize(1280, 720));
        QCOMPARE(int(ovi.fps_num), 30);
        OBSSourceAutoRelease programAfter = obs_get_output_source(0);
        QCOMPARE(programAfter.Get(), programBefore.Get());
    }
};

TVC_TEST_MAIN_STUDIO(tst_autoconfig_load)

#include "tst_autoconfig_load.moc"
