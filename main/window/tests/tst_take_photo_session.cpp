// The face maker's photo dialog with the camera plug-in on a synthetic camera through its effect
// session: the device list from the plug-in, a private camera when no scene camera captures the
// device and the scene's own camera when one does, and a snapshot of the camera's picture.
#include "NamedEvent.h"
#include "ObsPluginModule.h"
#include "ObsSourceImage.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "TVCApp.h"
#include "TVCComboBox.h"
#include "TVCDpiHelper.h"
#include "TVCTakePhotoView.h"
#include "obs-ext-camera.h"
#include "obs-ext-capture.h"
#include "TestPaths.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

constexpr const char *kDevice = "Cam:synthetic#3ACam";

// The device list has arrived and the camera delivers pictures.
bool previewing(TVCTakePhotoView &view)
{
    auto *ok = view.findChild<QPushButton *>(QStringLiteral("okButton"));
    return view.source() && ok->isEnabled();
}

} // namespace

class tst_take_photo_session : public QObject {
    Q_OBJECT

    std::unique_ptr<tvc::platform::NamedEvent> m_mainWindow;

private slots:
    void initTestCase()
    {
        QFile cameras(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/synthetic-cameras.json"));
        QVERIFY(QDir().mkpath(tvc::test::TestEnvironment::userFolder()));
        QVERIFY(cameras.open(QIODevice::WriteOnly));
        cameras.write(R"({"cameras": [{"name": "Cam", "picture": "color=c=0x4080C0",
                          "capabilities": [{"format": "YUY2", "width": 320, "height": 240}]}]})");
        cameras.close();
        QVERIFY(TVCApp::StartupOBS("en-US", nullptr));
        QCOMPARE(tvc::test::resetTestVideo(320, 240), int(OBS_VIDEO_SUCCESS));
        QVERIFY(tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "win-dshow"));
        // The sessions live while the studio's main window does.
        m_mainWindow = tvc::platform::NamedEvent::create(QStringLiteral("Talvo Cast"));
        QVERIFY(m_mainWindow);
    }

    void cleanupTestCase()
    {
        m_mainWindow.reset();
        tvc::test::shutdownObs();
    }

    // No scene camera: a private one of the chosen device, and its picture as the snapshot.
    void privateCameraSnapshot()
    {
        TVCTakePhotoView view(QString::fromLatin1(kDevice));
        view.show();
        QVERIFY(tvc::test::waitFor([&] { return previewing(view); }, 60000));
        auto *list = view.findChild<TVCComboBox *>(QStringLiteral("cameraList"));
        QCOMPARE(list->currentData().toString(), QString::fromLatin1(kDevice));
        QVERIFY(QString::fromUtf8(obs_source_get_name(view.source())).startsWith(QStringLiteral("lab-take-camera-")));
        QVERIFY(obs_obj_is_private(view.source().Get()));
        // The camera dialogs' shared sheet: the square settings button, the yellow take button.
        const int side = TVCDpiHelper::calculate(TVCDpiHelper::getDpi(&view), 36);
        QCOMPARE(view.findChild<QPushButton *>(QStringLiteral("cameraSettingButton"))->maximumWidth(), side);
        QCOMPARE(view.findChild<QPushButton *>(QStringLiteral("okButton"))->palette().color(QPalette::Button),
                 QColor(0xef, 0xfc, 0x35));

        auto *shot = view.findChild<QLabel *>(QStringLiteral("snapshotLabel"));
        QImage image;
        // The first frames may still be the session's black: take again until the camera shows.
        QVERIFY(tvc::test::waitFor(
            [&] {
                if (shot->isVisible()) {
                    image = shot->pixmap(Qt::ReturnByValue).toImage();
                    if (tvc::test::near(image.pixel(image.rect().center()), 0x40, 0x80, 0xC0, 6))
                        return true;
                    view.findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
                }
                auto *ok = view.findChild<QPushButton *>(QStringLiteral("okButton"));
                if (!shot->isVisible() && ok->isEnabled())
                    ok->click();
                return false;
            },
            60000));
    }

    // A scene camera that captures the device is previewed itself; no second one opens it.
    void sceneCameraIsShared()
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "video_device_id", kDevice);
        OBSSourceAutoRelease camera = obs_source_create("dshow_input", "scene camera", settings, nullptr);
        obs_set_output_source(0, camera);
        int code = -1;
        QVERIFY(tvc::test::waitFor(
            [&] { return obs_source_get_capture_valid(camera, &code) && obs_source_get_image_status(camera); }, 60000));
        {
            TVCTakePhotoView view(QString::fromLatin1(kDevice));
            view.show();
            QVERIFY(tvc::test::waitFor([&] { return previewing(view); }, 60000));
            QCOMPARE(view.source().Get(), camera.Get());
        }
        obs_set_output_source(0, nullptr);
    }
};

TVC_TEST_MAIN_STUDIO(tst_take_photo_session)

#include "tst_take_photo_session.moc"
