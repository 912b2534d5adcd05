// Scene tiles drawing their scene through libobs displays on the X display: live, kept
// snapshot and placeholder pictures, the frame capture that becomes the drag picture, and the
// badges of studio mode.
#include "TestEnvironment.h"

#include "ChannelDefines.h"
#include "ObsStockModule.h"
#include "ObsTestVideo.h"
#include "TVCApp.h"
#include "TVCSceneDisplay.h"
#include "TVCSceneItemView.h"
#include "TestWait.h"
#include "user-dirs.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <obs.hpp>

namespace {

// Counts the widgets it is asked to polish.
class PolishCounter : public QProxyStyle {
public:
    int polished = 0;
    using QProxyStyle::polish;
    void polish(QWidget *widget) override
    {
        ++polished;
        QProxyStyle::polish(widget);
    }
};

} // namespace

class tst_scene_tiles : public QObject {
    Q_OBJECT

    OBSScene m_scene;

    std::unique_ptr<QWidget> host(TVCSceneItemView *&tile, int method)
    {
        auto widget = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(widget.get());
        tile = new TVCSceneItemView("Red", obs_scene_get_source(m_scene), method, widget.get());
        layout->addWidget(tile);
        widget->resize(140, 200);
        widget->show();
        return widget;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(MakeUserDirs());
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(TVCApp::StartupOBS("en-US", nullptr));
        QCOMPARE(tvc::test::resetTestVideo(64, 64), OBS_VIDEO_SUCCESS);
        QVERIFY(tvc::test::loadStockModule("image-source"));
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "color", 0xFF0000FF); // opaque red (ABGR)
        obs_data_set_int(settings, "width", 64);
        obs_data_set_int(settings, "height", 64);
        OBSSourceAutoRelease red = obs_source_create("color_source_v3", "red", settings, nullptr);
        OBSSceneAutoRelease scene = obs_scene_create("Red");
        obs_scene_add(scene, red);
        m_scene = scene.Get();
    }

    void cleanupTestCase()
    {
        obs_source_remove(obs_scene_get_source(m_scene));
        m_scene = nullptr;
        tvc::test::shutdownObs();
    }

    // The one real-time test: llvmpipe renders a live tile on every frame.
    void liveTileAndItsCapture()
    {
        TVCSceneItemView *tile = nullptr;
        auto widget = host(tile, 0);
        tile->SetRenderFlag(true);
        tile->RefreshThumbnail();
        TVCSceneDisplay *display = tile->display();
        QVERIFY(tvc::test::waitFor([&] { return display->IsDrawing(); }));
        QVERIFY(tvc::test::waitFor([&] { return display->lastDrawn() == TVCSceneDisplay::Drawn::Live; }));

        QSignalSpy captured(tile->display(), &TVCSceneDisplay::CaptureImageFinishedSignal);
        display->SetCaptureState(true);
        QVERIFY(captured.wait(10000));
        const QImage image = captured.at(0).at(0).value<QImage>();
        QVERIFY(!image.isNull());
        const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
        QVERIFY2(qRed(centre) > 200 && qGreen(centre) < 40 && qBlue(centre) < 40,
                 qPrintable(QString::number(centre, 16)));

        // Out of rendering: the placeholder.
        tile->SetRenderFlag(false);
        QVERIFY(tvc::test::waitFor([&] { return display->lastDrawn() == TVCSceneDisplay::Drawn::Placeholder; }));
    }

    void thumbnailKeepsItsSnapshot()
    {
        TVCSceneItemView *tile = nullptr;
        auto widget = host(tile, 1);
        TVCSceneDisplay *display = tile->display();
        tile->SetRenderFlag(true);
        tile->RefreshThumbnail();
        QVERIFY(display->IsDrawing());
        // One render of the scene, then the kept frame until the next snapshot request.
        QVERIFY(tvc::test::waitFor([&] { return !display->GetRefreshThumbnail(); }));
        QVERIFY(tvc::test::waitFor([&] { return display->lastDrawn() == TVCSceneDisplay::Drawn::Kept; }));
        QSignalSpy captured(display, &TVCSceneDisplay::CaptureImageFinishedSignal);
        display->SetCaptureState(true);
        QVERIFY(captured.wait(10000));
        const QRgb kept = captured.at(0).at(0).value<QImage>().pixel(56, 56);
        QVERIFY2(qRed(kept) > 200 && qGreen(kept) < 40, qPrintable(QString::number(kept, 16)));
    }

    void textViewStopsDrawing()
    {
        TVCSceneItemView *tile = nullptr;
        auto widget = host(tile, 0);
        tile->SetRenderFlag(true);
        tile->RefreshThumbnail();
        QVERIFY(tvc::test::waitFor([&] { return tile->display()->IsDrawing(); }));
        tile->SetDisplayMethod(2);
        tile->RefreshThumbnail();
        QVERIFY(!tile->display()->IsDrawing());
        QVERIFY(!tile->display()->isVisible());
    }

    // The hover and current states style the tile's widgets again only when they change: a
    // tile released while neither hovered nor current (each tile of a collection switched away
    // from) is not styled again.
    void statesStyleOnlyOnChange()
    {
        PolishCounter counter;
        TVCSceneItemView *tile = nullptr;
        auto widget = host(tile, 0);
        const QStringList names{QStringLiteral("editWidget"), QStringLiteral("nameLabel"), QStringLiteral("modifyBtn")};
        for (const QString &name : names) {
            QWidget *part = tile->findChild<QWidget *>(name);
            QVERIFY2(part, qPrintable(name));
            part->setStyle(&counter);
        }
        counter.polished = 0;
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(tile, &enter);
        QCOMPARE(counter.polished, 3);
        QCOMPARE(tile->findChild<QWidget *>(names[0])->property("enter"), QVariant(true));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(tile, &leave);
        QCOMPARE(counter.polished, 6);
        QCOMPARE(tile->findChild<QWidget *>(names[0])->property("enter"), QVariant(false));
        tile->Release();
        QCOMPARE(counter.polished, 6);
        QCoreApplication::sendEvent(tile, &leave);
        QCOMPARE(counter.polished, 6);
        for (const QString &name : names)
            tile->findChild<QWidget *>(name)->setStyle(nullptr);
    }

    // A current tile kept for the next collection and made current again there is not styled
    // again; one placed as not current takes the plain look once.
    void keptCurrentTileStylesOnlyWhatDiffers_data()
    {
        QTest::addColumn<bool>("currentAgain");
        QTest::addColumn<int>("restyled");
        QTest::newRow("current again") << true << 0;
        QTest::newRow("not current") << false << 4;
    }

    void keptCurrentTileStylesOnlyWhatDiffers()
    {
        QFETCH(bool, currentAgain);
        QFETCH(int, restyled);
        PolishCounter counter;
        TVCSceneItemView *tile = nullptr;
        auto widget = host(tile, 0);
        const QList<QPair<QString, const char *>> parts{{QStringLiteral("editWidget"), "enter"},
                                                        {QStringLiteral("nameLabel"), "enter"},
                                                        {QStringLiteral("modifyBtn"), "enter"},
                                                        {QStringLiteral("label"), "clicked"}};
        for (const auto &part : parts) {
            QWidget *child = tile->findChild<QWidget *>(part.first);
            QVERIFY2(child, qPrintable(part.first));
            child->setStyle(&counter);
        }
        tile->SetCurrentFlag(true);
        counter.polished = 0;
        tile->Release();
        QVERIFY(!tile->IsCurrent());
        tile->Rebind(QStringLiteral("Red"), obs_scene_get_source(m_scene), SignalContainer<OBSScene>());
        tile->SetCurrentFlag(currentAgain);
        tile->RestyleAfterRelease();
        QCOMPARE(counter.polished, restyled);
        for (const auto &part : parts)
            QCOMPARE(tile->findChild<QWidget *>(part.first)->property(part.second), QVariant(currentAgain));
        // Placed again without a release between: nothing more.
        tile->RestyleAfterRelease();
        QCOMPARE(counter.polished, restyled);
        for (const auto &part : parts)
            tile->findChild<QWidget *>(part.first)->setStyle(nullptr);
    }

    // A tile bound again to a name it shows keeps its text; a new name, width or font elides again.
    void namesElideAgainOnAnyChange()
    {
        TVCSceneItemView *tile = nullptr;
        auto widget = host(tile, 0);
        auto *label = tile->findChild<QLabel *>(QStringLiteral("nameLabel"));
        QVERIFY(label);
        const QString name = QStringLiteral("A scene with a rather long name");
        const int fits = QFontMetrics(label->font()).horizontalAdvance(name) + 4;
        label->setFixedWidth(40);
        tile->SetName(name);
        QVERIFY2(label->text() != name && label->text().endsWith(QChar(0x2026)), qPrintable(label->text()));
        label->setFixedWidth(fits);
        tile->SetName(name);
        QCOMPARE(label->text(), name);
        QFont larger = label->font();
        larger.setPixelSize(QFontInfo(larger).pixelSize() * 3);
        label->setFont(larger);
        tile->SetName(name);
        QVERIFY2(label->text() != name, qPrintable(label->text()));
        tile->SetName(QStringLiteral("Red"));
        QCOMPARE(label->text(), QStringLiteral("Red"));
    }

    void deleteButtonStates()
    {
        TVCSceneDisplay display;
        display.resize(112, 112);
        QSignalSpy deleted(&display, &TVCSceneDisplay::DeleteBtnClicked);
        QSignalSpy clicked(&display, &TVCSceneDisplay::MouseLeftButtonClicked);
        const QPoint inside = display.deleteButtonRect().center();
        const QPoint outside(20, 60);
        auto mouse = [&display](QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, display.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(&display, &event);
        };
        QCOMPARE(display.deleteButtonState(), 0);
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&display, &enter);
        QCOMPARE(display.deleteButtonState(), 1);
        mouse(QEvent::MouseMove, inside, Qt::NoButton);
        QCOMPARE(display.deleteButtonState(), 2);
        mouse(QEvent::MouseButtonPress, inside, Qt::LeftButton);
        QCOMPARE(display.deleteButtonState(), 3);
        // Released outside: nothing is deleted.
        mouse(QEvent::MouseButtonRelease, outside, Qt::NoButton);
        QCOMPARE(deleted.count(), 0);
        mouse(QEvent::MouseButtonPress, inside, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, inside, Qt::NoButton);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(display.deleteButtonState(), 2);
        QCOMPARE(clicked.count(), 0);
        mouse(QEvent::MouseButtonPress, outside, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&display, &leave);
        QCOMPARE(display.deleteButtonState(), 0);
        display.setEnabled(false);
        QCOMPARE(display.deleteButtonState(), 4);
    }

    void badges_data()
    {
        QTest::addColumn<bool>("studio");
        QTest::addColumn<bool>("program");
        QTest::addColumn<bool>("current");
        QTest::addColumn<int>("live");
        QTest::addColumn<int>("record");
        QTest::addColumn<bool>("rehearsal");
        QTest::addColumn<int>("badge");
        const int idle = ChannelData::ReadyState;
        const int ready = ChannelData::RecordReady;
        QTest::newRow("no studio mode") << false << true << true << int(ChannelData::StreamStarted) << ready
                                        << false << 0;
        QTest::newRow("preview scene: edit") << true << false << true << idle << ready << false << 1;
        QTest::newRow("other scene") << true << false << false << idle << ready << false << 0;
        QTest::newRow("program, idle: normal") << true << true << false << idle << ready << false << 5;
        QTest::newRow("program, recording") << true << true << false << idle << int(ChannelData::RecordStarted)
                                            << false << 3;
        QTest::newRow("program, live") << true << true << false << int(ChannelData::StreamStarting) << ready
                                       << false << 2;
        QTest::newRow("program, rehearsal") << true << true << false << int(ChannelData::StreamStarted) << ready
                                            << true << 4;
        QTest::newRow("rehearsal while recording") << true << true << false << int(ChannelData::StreamStarted)
                                                   << int(ChannelData::RecordStopping) << true << 3;
    }

    void badges()
    {
        QFETCH(bool, studio);
        QFETCH(bool, program);
        QFETCH(bool, current);
        QFETCH(int, live);
        QFETCH(int, record);
        QFETCH(bool, rehearsal);
        QFETCH(int, badge);
        QCOMPARE(TVCSceneItemView::BadgeFor(studio, program, current, live, record, rehearsal), badge);
    }
};

TVC_TEST_MAIN_STUDIO(tst_scene_tiles)
#include "tst_scene_tiles.moc"
