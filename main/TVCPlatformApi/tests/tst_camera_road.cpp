// The camera and the phone as a new user sets them up, through the real main window's widgets
// under X: a synthetic portrait camera added with Add Source, its device and one of its two
// sizes chosen in its properties; beauty switched on in the beauty panel (the face changes) and a
// picture background chosen in the Virtual Background window (its colour behind the person, the
// person still in the camera's picture, and as with beauty off); the camera's size changed to the
// other one and back with the picture on (the notice in words, the picture at each size); then a
// phone source added the same way, paired by a simulated phone that reads its QR code and pushes
// a picture, and a new QR code as soon as the phone leaves. The exit afterwards leaves libobs
// nothing to count as a leak.
// The phone protocol before Xlib, whose "Success" macro would rename its enumerator.
#include "PhoneSimulator.h"

#include "GoLiveStudio.h"
#include "LivePeers.h"
#include "NginxRtmpServer.h"
#include "ObsSourceImage.h"
#include "PictureChecks.h"
#include "RoadSteps.h"

#include "TVCAddSourceItem.h"
#include "TVCAddSourceView.h"
#include "TVCApplication.h"
#include "TVCBeautyFaceItemView.h"
#include "TVCBeautyFilterView.h"
#include "TVCMainView.h"
#include "TVCTranslator.h"
#include "TVCMotionFileManager.h"
#include "TVCMotionImageListView.h"
#include "TVCMotionListViews.h"
#include "TVCVirtualBackgroundDialog.h"
#include "obs-ext.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QNetworkProxy>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QSignalSpy>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

#include <util/bmem.h>

using tvc::test::GoLiveStudio;
using tvc::test::PhoneSimulator;
using tvc::test::Steps;
using tvc::test::visibleChild;
using tvc::test::visibleTopLevel;
using tvc::test::waitFor;

namespace {

constexpr int kPatienceMs = 60000;
// The portrait camera's two sizes, neither the common 1280x720; the portrait (5/6 of the height,
// square) sits in its middle on grey, at 960x540 its face inside kFace.
constexpr int kWidth = 960;
constexpr int kHeight = 540;
const QSize kSmall(640, 360);
const QRect kFace(390, 90, 126, 135);
// The strip left of the portrait, at each size.
QRect backgroundOf(const QSize &size)
{
    return QRect(0, 0, size.width() * 150 / kWidth, size.height());
}
// The picture chosen as the background.
const QColor kPictureColour(20, 40, 160);

// Share of the area's pixels whose channels are all within the tolerance of the reference's.
double sameShare(const QImage &picture, const QImage &reference, const QRect &area, int tolerance = 40)
{
    int same = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = picture.pixel(x, y), q = reference.pixel(x, y);
            same += std::abs(qRed(p) - qRed(q)) <= tolerance && std::abs(qGreen(p) - qGreen(q)) <= tolerance
                    && std::abs(qBlue(p) - qBlue(q)) <= tolerance;
        }
    return double(same) / (area.width() * area.height());
}

// Share of the area's pixels within 40 of the colour.
double colourShare(const QImage &picture, const QColor &colour, const QRect &area)
{
    QImage solid(picture.size(), QImage::Format_RGB32);
    solid.fill(colour);
    return sameShare(picture, solid, area);
}

// The first address the source's QR code names; no port without a readable code.
struct QrAddress {
    QString host;
    int port = 0;
};
QrAddress qrAddress(obs_source_t *source)
{
    uint32_t width = 0, height = 0;
    uint8_t *rgba = obs_source_get_qr_image(source, &width, &height);
    if (!rgba)
        return {};
    const QImage image = QImage(rgba, int(width), int(height), QImage::Format_RGBA8888).copy();
    bfree(rgba);
    const QByteArray text = tvc::test::decodeQr(image);
    const QJsonArray ends = QJsonDocument::fromJson(text).object().value("endInfos").toArray();
    if (ends.isEmpty())
        qWarning("QR code %ux%u reads \"%s\"", width, height, text.constData());
    if (ends.isEmpty())
        return {};
    return {ends.at(0).toObject().value("host").toString(), ends.at(0).toObject().value("port").toInt()};
}

QJsonObject privateData(obs_source_t *source)
{
    OBSDataAutoRelease query = obs_data_create();
    obs_source_get_private_data(source, query.Get());
    return QJsonDocument::fromJson(obs_data_get_json(query)).object();
}

QComboBox *comboHolding(QWidget *window, const QString &text)
{
    if (!window)
        return nullptr;
    for (QComboBox *combo : window->findChildren<QComboBox *>())
        if (combo->isVisible() && combo->findText(text) >= 0)
            return combo;
    return nullptr;
}

QPushButton *okOf(QWidget *window)
{
    auto *buttons = window ? window->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")) : nullptr;
    return buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
}

} // namespace

class tst_camera_road : public QObject {
    Q_OBJECT

    tvc::test::LivePeers m_peers;
    GoLiveStudio m_studio;
    QWidget *m_frame = nullptr;
    OBSSourceAutoRelease m_camera;
    QImage m_plain;
    PhoneSimulator m_phone;
    // The studio's texts for tr(), as the program's entry installs them.
    TVCTranslator m_translator;

    QAbstractButton *sideBarButton(const char *feature) const
    {
        return visibleChild<QAbstractButton>(m_frame, QString::fromLatin1(feature));
    }

    // Add Source's dialog, the name dialog and the properties window, whose work `properties`
    // does before OK; returns the new source.
    OBSSource addThroughTheDialogs(const QString &id, const std::function<void(QWidget *)> &properties)
    {
        const QStringList before = sourceNames();
        Steps steps(kPatienceMs);
        steps.when(QStringLiteral("the add-source dialog"), [] { return QApplication::activeModalWidget(); },
                   [id](QWidget *modal) {
                       auto *view = qobject_cast<TVCAddSourceView *>(modal);
                       QVERIFY2(view, modal->metaObject()->className());
                       for (TVCAddSourceItem *item : view->findChildren<TVCAddSourceItem *>())
                           if (item->sourceId() == id && item->isVisible())
                               QTest::mouseClick(item, Qt::LeftButton);
                       QCOMPARE(view->GetSelectSourceId(), id);
                       QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("buttonOK")), Qt::LeftButton);
                   });
        steps.when(QStringLiteral("the name dialog"),
                   [] {
                       QWidget *modal = QApplication::activeModalWidget();
                       return modal && modal->inherits("TVCBasicSourceSelect") ? modal : nullptr;
                   },
                   [](QWidget *dialog) { QTest::mouseClick(okOf(dialog), Qt::LeftButton); });
        steps.when(QStringLiteral("the properties window"), [] { return visibleTopLevel("TVCBasicProperties"); },
                   [properties](QWidget *window) {
                       properties(window);
                       QTest::mouseClick(okOf(window), Qt::LeftButton);
                   });
        QTest::mouseClick(visibleChild<QAbstractButton>(m_frame, QStringLiteral("addSourceBtn")), Qt::LeftButton);
        if (!steps.waitDone()) {
            qWarning("waiting for %s", qPrintable(steps.pending()));
            return {};
        }
        if (!waitFor([] { return !visibleTopLevel("TVCBasicProperties"); }))
            return {};
        for (const QString &name : sourceNames())
            if (!before.contains(name)) {
                OBSSourceAutoRelease source = obs_get_source_by_name(name.toUtf8().constData());
                if (source && QLatin1String(obs_source_get_id(source)) == id)
                    return OBSSource(source.Get());
            }
        return {};
    }

    QStringList sourceNames() const
    {
        QStringList names;
        OBSSourceAutoRelease scene = m_studio.main->GetCurrentScene();
        obs_scene_enum_items(
            obs_scene_from_source(scene),
            [](obs_scene_t *, obs_sceneitem_t *item, void *list) {
                *static_cast<QStringList *>(list) << QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(item)));
                return true;
            },
            &names);
        return names;
    }

    // The camera's picture, once it has that size.
    QImage cameraPicture(const QSize &size = QSize(kWidth, kHeight)) const
    {
        const QImage picture = tvc::test::renderOf(m_camera);
        return picture.size() == size ? picture : QImage();
    }

    // What a failed wait says about the camera: its size and the private settings it was given
    // (background and beauty).
    QString cameraState() const
    {
        if (!m_camera)
            return QStringLiteral("no camera");
        OBSDataAutoRelease stored = obs_source_get_private_settings(m_camera);
        return QStringLiteral("camera %1x%2, private settings %3")
            .arg(obs_source_get_width(m_camera))
            .arg(obs_source_get_height(m_camera))
            .arg(QString::fromUtf8(obs_data_get_json(stored)));
    }

    // The camera's properties window: the size chosen there and OK; with a picture background on,
    // the notice that the picture was fitted again, which must read as words.
    void chooseSize(const QSize &wanted)
    {
        const QString text = QStringLiteral("%1x%2").arg(wanted.width()).arg(wanted.height());
        const QString notice = TVCApplication::LocaleText("virtual.camera.resolution.change.reset.image");
        QString shown;
        Steps steps(kPatienceMs);
        steps.when(QStringLiteral("the properties window"), [] { return visibleTopLevel("TVCBasicProperties"); },
                   [text](QWidget *window) {
                       QComboBox *size = nullptr;
                       QVERIFY(waitFor([&] { return (size = comboHolding(window, text)) && size->isEnabled(); }));
                       size->setCurrentIndex(size->findText(text));
                       // OK opens the notice, which waits in its own loop: clicked from the event
                       // loop, so that the next step can answer it.
                       QTimer::singleShot(0, window, [window] { QTest::mouseClick(okOf(window), Qt::LeftButton); });
                   });
        steps.when(QStringLiteral("the notice"),
                   [] {
                       QWidget *modal = QApplication::activeModalWidget();
                       return modal && modal->inherits("TVCAlertView") ? modal : nullptr;
                   },
                   [&shown](QWidget *alert) {
                       if (auto *message = alert->findChild<QLabel *>(QStringLiteral("message")))
                           shown = message->text();
                       QTest::mouseClick(okOf(alert), Qt::LeftButton);
                   });
        m_studio.main->CreatePropertiesWindow(OBSSource(m_camera.Get()), false, m_studio.main, 0);
        QVERIFY2(steps.waitDone(), qPrintable(QStringLiteral("waiting for %1; %2").arg(steps.pending(), cameraState())));
        QVERIFY2(notice != QLatin1String("virtual.camera.resolution.change.reset.image") && shown == notice,
                 qPrintable(shown));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        const QString portrait = QStringLiteral("/usr/share/talvo-test-pictures/astronaut.png");
        QVERIFY2(QFile::exists(portrait), "test pictures missing: run scripts/setup.sh");
        // The picture takes the size and rate of the capability chosen.
        const QString picture = QStringLiteral("movie=%1,scale={h}*5/6:{h}*5/6,pad={w}:{h}:(ow-iw)/2:(oh-ih)/2:"
                                               "color=0x808080,loop=loop=-1:size=1,setpts=N/(({rate})*TB)")
                                    .arg(portrait);
        const QJsonArray cameras{
            QJsonObject{{"name", "Test pattern camera"}, {"path", "synthetic:test-pattern-camera"}},
            QJsonObject{{"name", "Portrait camera"},
                        {"path", "synthetic:portrait-camera"},
                        {"picture", picture},
                        {"capabilities",
                         QJsonArray{QJsonObject{{"format", "YUY2"}, {"width", kWidth}, {"height", kHeight}, {"fps", 30}},
                                    QJsonObject{{"format", "YUY2"},
                                                {"width", kSmall.width()},
                                                {"height", kSmall.height()},
                                                {"fps", 30}}}}}};
        QVERIFY(QDir().mkpath(tvc::test::TestEnvironment::userFolder()));
        QFile file(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/synthetic-cameras.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"cameras", cameras}}).toJson());
        file.close();

        QVERIFY2(m_peers.start(), qPrintable(m_peers.error()));
        // The phone source finds its API plug-in beside the program, as the studio has it.
        QCoreApplication::addLibraryPath(tvc::test::treePath(TVC_PROGRAM_DIR "/talvo-plugins"));
        QCoreApplication::installTranslator(&m_translator);
        QVERIFY(m_studio.startApplication());
        m_frame = App()->GetMainView();
        QVERIFY(m_frame);
        m_frame->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        m_frame->show();
        QVERIFY(tvc::test::waitForWindowExposed(m_frame));
    }

    void cleanupTestCase()
    {
        m_phone.stopPush();
        m_camera = nullptr;
        for (const char *window : {"TVCBeautyFilterView", "TVCVirtualBackgroundDialog"})
            if (QWidget *open = visibleTopLevel(window))
                open->close();
        if (m_frame)
            m_frame->hide();
    }

    // Add Source, the portrait camera and its only size chosen in the properties window.
    void cameraWithItsSizeThroughAddSource()
    {
        const OBSSource camera = addThroughTheDialogs(QStringLiteral("dshow_input"), [](QWidget *window) {
            QComboBox *device = nullptr;
            QVERIFY(waitFor([&] { return (device = comboHolding(window, QStringLiteral("Portrait camera"))); }));
            device->setCurrentIndex(device->findText(QStringLiteral("Portrait camera")));
            // The view reloads after each choice: each list is looked for anew.
            QComboBox *type = nullptr;
            QVERIFY(waitFor([&] { return (type = comboHolding(window, QStringLiteral("Custom"))); }));
            type->setCurrentIndex(type->findText(QStringLiteral("Custom")));
            QComboBox *size = nullptr;
            const QString wanted = QStringLiteral("%1x%2").arg(kWidth).arg(kHeight);
            QVERIFY(waitFor([&] { return (size = comboHolding(window, wanted)) && size->isEnabled(); }));
            // Both of the camera's sizes are offered.
            QVERIFY(size->findText(QStringLiteral("%1x%2").arg(kSmall.width()).arg(kSmall.height())) >= 0);
            size->setCurrentIndex(size->findText(wanted));
        });
        QVERIFY(camera);
        m_camera = obs_source_get_ref(camera);
        QVERIFY2(waitFor([this] { return !cameraPicture().isNull(); }, kPatienceMs), qPrintable(cameraState()));
        OBSDataAutoRelease settings = obs_source_get_settings(m_camera);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(settings, "resolution")), QStringLiteral("960x540"));
        // The portrait as the camera shows it: the face is lit, the sides grey.
        QVERIFY2(waitFor([this] {
            m_plain = cameraPicture();
            return !m_plain.isNull() && qGray(m_plain.pixel(kFace.center())) > 40
                   && qAbs(qGray(m_plain.pixel(20, 20)) - 0x80) < 12;
        }, kPatienceMs),
                 qPrintable(cameraState()));
    }

    // Beauty on in the beauty panel, then a picture behind the person in the Virtual Background
    // window: the face stays as the camera shows it, the grey beside it is the picture; and the
    // same with beauty off again.
    void beautyAndPictureBackgroundKeepThePerson()
    {
        QVERIFY(m_camera);
        const QString name = QString::fromUtf8(obs_source_get_name(m_camera));
        QTest::mouseClick(sideBarButton("BeautyConfig"), Qt::LeftButton);
        QWidget *beauty = nullptr;
        QVERIFY(waitFor([&] { return (beauty = visibleTopLevel("TVCBeautyFilterView")); }));
        // The panel offers the camera once it has heard that the camera shows its picture (a
        // loaded machine's session tells it later); a hidden row is not one a user can choose.
        QComboBox *cameras = nullptr;
        int row = -1;
        QVERIFY(waitFor([&] {
            cameras = comboHolding(beauty, name);
            auto *rows = cameras ? qobject_cast<QListView *>(cameras->view()) : nullptr;
            row = cameras ? cameras->findText(name) : -1;
            return rows && row >= 0 && !rows->isRowHidden(row);
        }, kPatienceMs));
        cameras->setCurrentIndex(row);
        QCheckBox *beautyOn = nullptr;
        QVERIFY(waitFor([&] {
            beautyOn = beauty->findChild<QCheckBox *>(QStringLiteral("faceStatusCheckbox"));
            return beautyOn && beautyOn->isVisible();
        }));
        if (!beautyOn->isChecked())
            QTest::mouseClick(beautyOn, Qt::LeftButton);
        QVERIFY(beautyOn->isChecked());
        // The "Sharp" preset: beauty reaches the camera, whose face is no longer the plain one.
        TVCBeautyFaceItemView *sharp = nullptr;
        for (TVCBeautyFaceItemView *item : static_cast<TVCBeautyFilterView *>(beauty)->items())
            if (item->GetFilterId() == QLatin1String("Sharp"))
                sharp = item;
        QVERIFY(sharp);
        QTest::mouseClick(sharp, Qt::LeftButton, {}, QPoint(sharp->width() / 2, 10));
        QImage beautified;
        QVERIFY2(waitFor([&] {
            beautified = cameraPicture();
            return !beautified.isNull() && sameShare(beautified, m_plain, kFace, 4) < 0.95;
        }, kPatienceMs),
                 qPrintable(QStringLiteral("the face stayed the plain one (%1 alike); %2")
                                .arg(beautified.isNull() ? -1.0 : sameShare(beautified, m_plain, kFace, 4))
                                .arg(cameraState())));

        QTest::mouseClick(sideBarButton("VirtualbackgroundConfig"), Qt::LeftButton);
        QWidget *background = nullptr;
        QVERIFY(waitFor([&] { return (background = visibleTopLevel("TVCVirtualBackgroundDialog")); }));
        auto *videos = background->findChild<QComboBox *>(QStringLiteral("videosComboBox"));
        QVERIFY(videos);
        QVERIFY(waitFor([&] { return videos->findText(name) >= 0; }));
        videos->setCurrentIndex(videos->findText(name));
        // A still picture of the user's own, added on the picker's own-files page as its add
        // button's file dialog adds it: the page lists it and chooses it.
        const QString file = tvc::test::TestEnvironment::root() + QStringLiteral("/road-background.png");
        QImage blue(kWidth, kHeight, QImage::Format_RGB32);
        blue.fill(QColor(20, 40, 160));
        QVERIFY(blue.save(file));
        auto *picker = background->findChild<TVCMotionImageListView *>();
        QVERIFY(picker && picker->myView());
        QSignalSpy chosen(picker, &TVCMotionImageListView::currentResourceChanged);
        TVCMotionFileManager::instance()->addMyResources(picker->myView(), {file});
        QVERIFY(chosen.wait(kPatienceMs));
        const QString pictureId = chosen.first().at(0).toString();
        QVERIFY(!pictureId.isEmpty());
        const auto pictureChosen = [&] {
            OBSDataAutoRelease stored = obs_source_get_private_settings(m_camera);
            return obs_data_get_int(stored, "background_select_type") == 3
                   && QString::fromUtf8(obs_data_get_string(stored, "ui_motion_id")) == pictureId;
        };
        QVERIFY2(pictureChosen(), qPrintable(cameraState()));
        // The window lists its cameras again, as a camera's status change makes it: the
        // picture stays the chosen one.
        static_cast<TVCVirtualBackgroundDialog *>(background)->updateSourceList();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        QVERIFY2(pictureChosen(), qPrintable(cameraState()));

        // The picture's colour comes behind the person; under load the first frames with it may
        // still lack the person's mask (the renderer's first segmentation), so the person (as
        // beauty shows it) is awaited with it, and then held frame after frame.
        const QRect strip = backgroundOf(QSize(kWidth, kHeight));
        QImage both;
        const auto shares = [&](const QImage &face) {
            return QStringLiteral("background %1 of the picture's colour, person %2; %3")
                .arg(both.isNull() ? -1.0 : colourShare(both, kPictureColour, strip))
                .arg(both.isNull() ? -1.0 : sameShare(both, face, kFace))
                .arg(cameraState());
        };
        QVERIFY2(waitFor([&] {
            both = cameraPicture();
            return !both.isNull() && colourShare(both, kPictureColour, strip) > 0.95
                   && sameShare(both, beautified, kFace) > 0.6;
        }, kPatienceMs),
                 qPrintable(QStringLiteral("the picture never came behind the person: ") + shares(beautified)));
        for (int frame = 0; frame < 5; ++frame) {
            both = cameraPicture();
            QVERIFY2(!both.isNull() && sameShare(both, beautified, kFace) > 0.6, qPrintable(shares(beautified)));
        }

        // Beauty off again, the picture kept: the plain person is there as well.
        QTest::mouseClick(beautyOn, Qt::LeftButton);
        QVERIFY(!beautyOn->isChecked());
        QVERIFY2(waitFor([&] {
            both = cameraPicture();
            return !both.isNull() && colourShare(both, kPictureColour, strip) > 0.95
                   && sameShare(both, m_plain, kFace) > 0.6;
        }, kPatienceMs),
                 qPrintable(QStringLiteral("beauty off: ") + shares(m_plain)));
        background->close();
        beauty->close();
    }

    // With the picture on, the camera's other size in its properties window and back: the
    // notice in words each time, the camera at that size with the picture still behind the person.
    void pictureBackgroundFollowsTheSize()
    {
        QVERIFY(m_camera);
        for (const QSize &size : {kSmall, QSize(kWidth, kHeight)}) {
            chooseSize(size);
            QImage picture;
            QVERIFY2(waitFor([&] {
                picture = cameraPicture(size);
                return !picture.isNull() && colourShare(picture, kPictureColour, backgroundOf(size)) > 0.95;
            }, kPatienceMs),
                     qPrintable(QStringLiteral("at %1x%2: %3").arg(size.width()).arg(size.height()).arg(cameraState())));
        }
    }

    // Add Source, a phone source: a phone reads its QR code, pairs and pushes a picture; when the
    // phone leaves, the source offers a new QR code at once.
    void phonePairsShowsAndLeaves()
    {
        // The phone scans the code the properties window shows, pairs and pushes.
        const OBSSource phone = addThroughTheDialogs(QStringLiteral("talvo_mobile"), [this](QWidget *) {
            OBSSourceAutoRelease shown;
            QrAddress address;
            QVERIFY(waitFor([&] {
                for (const QString &name : sourceNames()) {
                    OBSSourceAutoRelease source = obs_get_source_by_name(name.toUtf8().constData());
                    if (source && QLatin1String(obs_source_get_id(source)) == QLatin1String("talvo_mobile")
                        && (address = qrAddress(source)).port > 0)
                        return true;
                }
                return false;
            }, kPatienceMs));
            // A phone on the network, past the studio's proxy settings.
            m_phone.socket.setProxy(QNetworkProxy::NoProxy);
            QVERIFY2(m_phone.connectTo(QStringLiteral("127.0.0.1"), quint16(address.port)),
                     qPrintable(QStringLiteral("%1:%2 %3").arg(address.host).arg(address.port).arg(m_phone.socket.errorString())));
            // The studio asks the user whether the phone may pair: "Allow".
            m_phone.askToPair();
            QVERIFY(m_phone.nextOf(mobile_protocol::commandIndex(QStringLiteral("getDeviceInfo"))));
            m_phone.sendDeviceInfo(QStringLiteral("Pixel 8"));
            QAbstractButton *allow = nullptr;
            QVERIFY(waitFor([&] {
                for (QWidget *widget : QApplication::topLevelWidgets())
                    if (widget->objectName() == QLatin1String("phonePairingQuestion") && widget->isVisible())
                        allow = widget->findChild<QAbstractButton *>(QStringLiteral("allowButton"));
                return allow != nullptr;
            }, kPatienceMs));
            allow->click();
            QCOMPARE(m_phone.pairingAnswer(QStringLiteral("Pixel 8")), mobile_protocol::commandIndex(QStringLiteral("success")));
            const QString url = m_phone.requestStream();
            QVERIFY2(url.startsWith(QLatin1String("rtmp://")), qPrintable(url));
            QVERIFY(m_phone.startPush(url, 60));
        });
        QVERIFY(phone);
        QVERIFY(m_phone.pusher.state() == QProcess::Running);
        QVERIFY2(waitFor([&] {
            return obs_source_get_width(phone) == 320 && privateData(phone).value("statusText") == "Connected";
        }, kPatienceMs),
                 qPrintable(QJsonDocument(privateData(phone)).toJson()));
        QCOMPARE(privateData(phone).value("isQRCode").toBool(), false);
        // The phone's picture: testsrc2 is colourful, the placeholder only grey.
        QVERIFY(waitFor([&] { return tvc::test::isColourful(tvc::test::renderOf(phone)); }, kPatienceMs));

        // The phone leaves: its stream and its control connection end.
        m_phone.stopPush();
        m_phone.socket.disconnectFromHost();
        QVERIFY(waitFor([&] { return privateData(phone).value("isQRCode").toBool() && qrAddress(phone).port > 0; }, 15000));
        QCOMPARE(privateData(phone).value("mobile").toString(), QString());
    }
};

int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment environment;
    QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/crashDump"));
    int result = 0;
    {
        TVCApp app(argc, argv, nullptr);
        tst_camera_road test;
        QTEST_SET_MAIN_SOURCE_PATH
        result = tvc::test::exec(&test, argc, argv);
    }
    // libobs has shut down with the application: what it still counts was never released.
    if (const long leaks = bnum_allocs()) {
        std::fprintf(stderr, "FAIL!  : the exit after the camera road left %ld libobs allocations\n", leaks);
        result = result ? result : 1;
    }
    return result;
}

#include "tst_camera_road.moc"
