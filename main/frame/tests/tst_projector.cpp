// Projectors over a real libobs video and the main window's scenes: the multiview's cells and
// labels by layout and by each scene's own setting, the showing marks a rebuild leaves, the cell
// under the pointer, titles on renames, and a projector whose source goes away.

#include "ObsStockModule.h"
#include "ObsTestVideo.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCProjector.h"
#include "TVCStudioAPI.h"
#include "TestEnvironment.h"
#include "user-dirs.h"
#include "TestWindowWait.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <obs.hpp>
#include <util/config-file.h>

class TestProjector : public QObject {
    Q_OBJECT

    TVCBasic *main = nullptr;
    std::vector<OBSSource> m_scenes;

private slots:
    void initTestCase()
    {
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
        QVERIFY(MakeUserDirs());
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(obs_startup("en-US", nullptr, nullptr));
        QCOMPARE(tvc::test::resetTestVideo(160, 90), OBS_VIDEO_SUCCESS);
        // With audio running libobs can wait for its destroy queue (the labels' text sources
        // must be gone before obs_shutdown unloads their module).
        const obs_audio_info audio = {48000, SPEAKERS_STEREO};
        QVERIFY(obs_reset_audio(&audio));
        QVERIFY(tvc::test::loadStockModule("image-source"));
        QVERIFY(tvc::test::loadStockModule("text-freetype2"));
        main = new TVCBasic;
        static_cast<TVCStudioAPI *>(main->api())->setMainWindow(main);
        main->InitTVCCallbacks();
        // Thirty scenes; the third keeps out of the multiview.
        for (int i = 1; i <= 30; i++) {
            OBSSceneAutoRelease scene = obs_scene_create(QStringLiteral("S%1").arg(i).toUtf8().constData());
            m_scenes.emplace_back(obs_scene_get_source(scene));
            if (i == 3) {
                OBSDataAutoRelease priv = obs_source_get_private_settings(m_scenes.back());
                obs_data_set_bool(priv, "show_in_multiview", false);
            }
            main->SetCurrentScene(m_scenes.back(), true);
        }
        QCoreApplication::sendPostedEvents();
    }

    void cleanupTestCase()
    {
        m_scenes.clear();
        main->ClearSceneData();
        delete main;
        main = nullptr;
        // Sources still being destroyed (a text source frees its font) must finish before the
        // modules go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tvc::test::shutdownObs();
    }

    void multiviewCellsFollowLayoutAndSceneSettings()
    {
        config_set_int(App()->GlobalConfig(), "BasicWindow", "MultiviewLayout", 4);
        auto projector = std::make_unique<TVCProjector>(nullptr, nullptr, -1, QStringLiteral("Multiview"),
                                                        ProjectorType::Multiview);
        QCOMPARE(projector->MaxSceneCells(), size_t(24));
        QCOMPARE(projector->UsedSceneCells(), size_t(24));
        const QStringList labels = projector->LabelTexts();
        QCOMPARE(labels.mid(0, 5), (QStringList {"EDIT", "LIVE", "1 - S1", "2 - S2", "3 - S4"}));
        QCOMPARE(labels.last(), QStringLiteral("24 - S25"));
        QVERIFY(obs_source_showing(m_scenes[19]));

        // Back to eight cells: the scenes dropped are no longer marked as showing.
        config_set_int(App()->GlobalConfig(), "BasicWindow", "MultiviewLayout", 0);
        projector->RebuildMultiview();
        QCOMPARE(projector->UsedSceneCells(), size_t(8));
        QCOMPARE(projector->LabelTexts().size(), 10);
        QVERIFY(!obs_source_showing(m_scenes[19]));
        QVERIFY(obs_source_showing(m_scenes[8]));

        // Drawn for a while without trouble, then gone: no scene stays shown by it.
        projector->resize(320, 180);
        projector->show();
        QVERIFY(tvc::test::waitForWindowExposed(projector.get()));
        QTRY_VERIFY(projector->GetDisplay());
        QTest::qWait(200);
        projector.reset();
        QVERIFY(!obs_source_showing(m_scenes[8]));
    }

    void cellUnderThePointer_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("cell");
        // A 16:9 canvas in a 1600 x 900 projector: no letterbox.
        QTest::newRow("0: top half is preview and program") << 0 << QPoint(100, 100) << -1;
        QTest::newRow("0: first scene") << 0 << QPoint(10, 460) << 0;
        QTest::newRow("0: last of the first row") << 0 << QPoint(1590, 460) << 3;
        QTest::newRow("0: second row") << 0 << QPoint(10, 890) << 4;
        QTest::newRow("1: scenes on top") << 1 << QPoint(410, 10) << 1;
        QTest::newRow("1: second row") << 1 << QPoint(1590, 440) << 7;
        QTest::newRow("2: right half, odd column") << 2 << QPoint(1590, 10) << 1;
        QTest::newRow("2: left half is big") << 2 << QPoint(10, 10) << -1;
        QTest::newRow("3: left half, last row") << 3 << QPoint(10, 890) << 6;
        QTest::newRow("4: 24 cells below the big ones") << 4 << QPoint(1590, 890) << 23;
        QTest::newRow("4: first cell") << 4 << QPoint(10, 310) << 0;
    }

    void cellUnderThePointer()
    {
        QFETCH(int, layout);
        QFETCH(QPoint, pos);
        QFETCH(int, cell);
        QCOMPARE(TVCProjector::SceneCellAt(layout, 16.0 / 9.0, 1600, 900, pos.x(), pos.y()), cell);
    }

    void emptyProjectorHitsNothing()
    {
        QCOMPARE(TVCProjector::SceneCellAt(0, 16.0 / 9.0, 0, 0, 0, 0), -1);
        QCOMPARE(TVCProjector::SceneCellAt(0, 16.0 / 9.0, 3, 2, 1, 1), -1);
    }

    void renameRetitlesWindowedProjectorsOnly()
    {
        OBSSourceAutoRelease color = obs_source_create("color_source_v3", "old", nullptr, nullptr);
        TVCProjector windowed(nullptr, color, -1, QStringLiteral("old"), ProjectorType::Source);
        TVCProjector fullScreen(nullptr, color, 0, QStringLiteral("old"), ProjectorType::Source);
        const QString before = fullScreen.windowTitle();
        TVCProjector::RenameProjector(QStringLiteral("old"), QStringLiteral("new"));
        QVERIFY(windowed.windowTitle().endsWith(QStringLiteral(" - new")));
        QCOMPARE(windowed.GetName(), QStringLiteral("new"));
        QCOMPARE(fullScreen.windowTitle(), before);
        QCOMPARE(fullScreen.GetName(), QStringLiteral("old"));
    }

    void projectorOfARemovedSourceCloses()
    {
        OBSSourceAutoRelease color = obs_source_create("color_source_v3", "gone", nullptr, nullptr);
        QPointer<TVCProjector> projector = new TVCProjector(nullptr, color, -1, QStringLiteral("gone"), ProjectorType::Source);
        QVERIFY(obs_source_showing(color));
        obs_source_remove(color);
        QTRY_VERIFY(projector.isNull());
        QVERIFY(!obs_source_showing(color));
    }
};

TVC_TEST_MAIN_STUDIO(TestProjector)
#include "tst_projector.moc"
