/*
 * Checks the QDataStream operators for OBSScene and OBSSceneItem: what is written is read back as
 * the same live objects, and a name that no longer leads to a scene reads as an empty handle.
 * libobs is started once for the class with a test source type registered, and each test removes
 * the sources it added to scenes.
 */
#include "ObsTestVideo.h"
#include "TestEnvironment.h"

#include "ObsTestSource.h"
#include "qt-wrappers.h"

#include <obs.hpp>

#include <QBuffer>

namespace {

// Writes the scene first and the item second; the tests read them in the same order.
QByteArray written(const OBSScene &scene, const OBSSceneItem &item)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << scene << item;
    return bytes;
}

} // namespace

class TestSceneStreams : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(obs_startup("en-US", nullptr, nullptr));
        tvc::test::registerTestSource("tvc_stream_probe");
    }

    void cleanupTestCase() { tvc::test::shutdownObs(); }

    void sceneAndItemTravelByName()
    {
        OBSSceneAutoRelease scene = obs_scene_create("Stream Scene");
        OBSSourceAutoRelease probe = obs_source_create("tvc_stream_probe", "Probe", nullptr, nullptr);
        obs_sceneitem_t *added = obs_scene_add(scene, probe);
        QVERIFY(added);

        const QByteArray bytes = written(OBSScene(scene), OBSSceneItem(added));
        QDataStream in(bytes);
        OBSScene readScene;
        OBSSceneItem readItem;
        in >> readScene >> readItem;
        QCOMPARE(static_cast<obs_scene_t *>(readScene), static_cast<obs_scene_t *>(scene));
        QCOMPARE(static_cast<obs_sceneitem_t *>(readItem), added);
        // The handles hold references, so they are cleared before the scene and source are
        // removed.
        readScene = nullptr;
        readItem = nullptr;
        obs_source_remove(obs_scene_get_source(scene));
        obs_source_remove(probe);
    }

    void goneOrNonSceneReadsEmpty()
    {
        QByteArray bytes;
        {
            OBSSceneAutoRelease scene = obs_scene_create("Gone Scene");
            OBSSourceAutoRelease probe =
                obs_source_create("tvc_stream_probe", "Gone Probe", nullptr, nullptr);
            // The bytes outlive the scene and the source, which are both gone when this block
            // ends.
            bytes = written(OBSScene(scene), OBSSceneItem(obs_scene_add(scene, probe)));
            obs_source_remove(obs_scene_get_source(scene));
            obs_source_remove(probe);
        }
        QDataStream in(bytes);
        // Starts out filled, so the empty handle below shows that reading clears an old value.
        OBSScene readScene = obs_scene_create("placeholder");
        obs_scene_release(readScene); // the handle holds the only reference now
        OBSSceneItem readItem;
        in >> readScene >> readItem;
        QVERIFY(!readScene);
        QVERIFY(!readItem);

        // A source of that name that is not a scene.
        OBSSourceAutoRelease probe = obs_source_create("tvc_stream_probe", "Plain", nullptr, nullptr);
        QByteArray plain;
        QDataStream out(&plain, QIODevice::WriteOnly);
        // Built by hand, because written() needs a real scene.
        out << QStringLiteral("Plain") << QStringLiteral("Plain") << QStringLiteral("Plain");
        QDataStream back(plain);
        back >> readScene >> readItem;
        QVERIFY(!readScene);
        QVERIFY(!readItem);
        obs_source_remove(probe);
    }
};

TVC_TEST_GUILESS_MAIN(TestSceneStreams)
#include "tst_scene_streams.moc"
