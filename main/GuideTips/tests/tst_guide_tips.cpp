// The guide tips with real widgets: reading newInfo.json, finding widgets by path, the side a
// tip takes in each region of its reference widget and where it stands, showing, the click mask
// held while the launch wizard shows, and a tip whose widget scrolls out.
#include "GuideRegisterManager.h"
#include "TVCGuideTipsFrame.h"
#include "TVCLaunchWizardView.h"

#include "FrontendStub.h"
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "application.h"

#include "TVCDpiHelper.h"
#include "frontkit-callbacks.h"
#include "tvc-version.h"
#include "TestWindowWait.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {

GuideRegisterManager *registry()
{
    return GuideRegisterManager::instance();
}

void writeNewInfo(const QByteArray &bytes)
{
    const QString path = GuideRegisterManager::newInfoPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QJsonObject tip(const QString &text, const QString &align, const QString &reference = QStringLiteral("mainView"))
{
    return {{"sourceText", text}, {"aliginWidgetName", align}, {"refrenceWidget", reference},
            {"otherListenedWidgets", "sideBar"}, {"watchType", "ButtonType"}};
}

void press(QWidget *widget)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestGuideTips : public QObject {
    Q_OBJECT

private:
    tvc::test::FrontendStub m_stub;
    QWidget *m_main = nullptr;
    QWidget *m_sideBar = nullptr;
    QPushButton *m_button = nullptr;

    // Empties the registry the way the program does: show, then a click on the mask.
    void reset()
    {
        TVCLaunchWizardView::instance()->hide();
        if (registry()->registry().isEmpty())
            return;
        registry()->beginShow();
        QTRY_VERIFY(registry()->clickMask());
        press(registry()->clickMask());
        QVERIFY(registry()->registry().isEmpty());
        QTRY_VERIFY(!registry()->clickMask());
    }

private slots:
    void initTestCase()
    {
        tvc_frontend_set_callbacks_internal(&m_stub);
        m_main = new QWidget;
        m_main->setObjectName(QStringLiteral("mainView"));
        m_main->setGeometry(50, 50, 800, 600);
        m_sideBar = new QWidget(m_main);
        m_sideBar->setObjectName(QStringLiteral("sideBar"));
        m_sideBar->setGeometry(0, 0, 60, 600);
        m_button = new QPushButton(m_sideBar);
        m_button->setObjectName(QStringLiteral("button"));
        m_button->setGeometry(10, 100, 40, 30);
        m_main->show();
        QVERIFY(tvc::test::waitForWindowExposed(m_main));
        m_stub.mainView = m_main;
    }

    void cleanupTestCase()
    {
        reset();
        delete TVCLaunchWizardView::instance();
        delete m_main;
        QFile::remove(GuideRegisterManager::newInfoPath());
    }

    void init()
    {
        reset();
    }

    // While the wizard shows, the first press of the run, and any within 500 ms of the previous
    // one, only raise the mask; a later one closes all. First, so that no press came before.
    void maskHeldWhileWizardShows()
    {
        registry()->registerTip("held", m_button, m_main, {}, 1, QString());
        registry()->beginShow();
        QTRY_VERIFY(registry()->clickMask());
        TVCLaunchWizardView::instance()->show();
        tvc::test::LogCapture log;
        press(registry()->clickMask());
        press(registry()->clickMask());
        QCOMPARE(registry()->registry().size(), 1);
        QVERIFY(log.contains(QStringLiteral("is holding"), "guide tip"));
        QVERIFY(log.contains(QStringLiteral("close all try first"), "guide "));
        QTest::qWait(600);
        press(registry()->clickMask());
        QVERIFY(registry()->registry().isEmpty());
        QTRY_VERIFY(!registry()->clickMask());
        TVCLaunchWizardView::instance()->hide();
    }

    // What reading newInfo.json registers and whether the file stays.
    void newInfoFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QStringList>("texts");

        QTest::newRow("empty object kept") << QByteArray("{}") << true << QStringList();
        QTest::newRow("not an object kept") << QByteArray("[1]") << true << QStringList();
        QTest::newRow("no tipsContent deleted") << QByteArray(R"({"other":1})") << false << QStringList();
        const QJsonArray tips{tip("b tip", "mainView.sideBar.button"), tip("a tip", "x"),
                              QJsonObject{{"sourceText", "b tip"}, {"aliginWidgetName", "later"}}};
        QTest::newRow("tips deleted, sorted, later wins")
            << QJsonDocument(QJsonObject{{"tipsContent", tips}}).toJson() << false << QStringList{"a tip", "b tip"};
    }

    void newInfoFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, kept);
        QFETCH(QStringList, texts);
        writeNewInfo(file);
        registry()->load();
        QCOMPARE(QFile::exists(GuideRegisterManager::newInfoPath()), kept);
        QCOMPARE(registry()->registry().keys(), texts);
        QFile::remove(GuideRegisterManager::newInfoPath());
    }

    // The fields of one element: watch type names through the enumeration (others -1), an empty
    // listened list as one empty name, missing keys as empty texts.
    void newInfoFields()
    {
        const QJsonArray tips{QJsonObject{{"sourceText", "dock"}, {"watchType", "DockType"}, {"otherListenedWidgets", ""}},
                              QJsonObject{{"sourceText", "inner"}, {"watchType", "InnerDock"},
                                          {"otherListenedWidgets", "a,,b"}, {"displayVersion", "1.0"}},
                              QJsonObject{{"sourceText", "odd"}, {"watchType", "Nonsense"}},
                              QJsonObject{{"sourceText", "widget"}, {"watchType", "WidgetType"}}};
        writeNewInfo(QJsonDocument(QJsonObject{{"tipsContent", tips}}).toJson());
        registry()->load();
        const QMap<QString, GuideTipInfo> &tips_ = registry()->registry();
        QCOMPARE(tips_.value("dock").watchType, int(TVCGuideTipsFrame::DockType));
        QCOMPARE(tips_.value("dock").otherListenedWidgets, QStringList{QString()});
        QCOMPARE(tips_.value("dock").aliginWidgetName, QString());
        QCOMPARE(tips_.value("inner").watchType, int(TVCGuideTipsFrame::InnerDock));
        QCOMPARE(tips_.value("inner").otherListenedWidgets, (QStringList{"a", "", "b"}));
        QCOMPARE(tips_.value("inner").displayVersion, QStringLiteral("1.0"));
        QCOMPARE(tips_.value("odd").watchType, -1);
        QCOMPARE(tips_.value("widget").watchType, int(TVCGuideTipsFrame::WidgetType));
        QVERIFY(!tips_.value("widget").resolved);
    }

    void widgetPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("found"); // object name, empty for none
        QTest::newRow("full path") << "mainView.sideBar.button" << "button";
        QTest::newRow("from a descendant") << "sideBar.button" << "button";
        QTest::newRow("empty parts dropped") << ".mainView..button." << "button";
        QTest::newRow("a miss stays a miss") << "mainView.nothing.button" << "";
        QTest::newRow("empty") << "" << "";
    }

    void widgetPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, found);
        QWidget *widget = GuideRegisterManager::findWidgetByPath(path);
        QCOMPARE(widget ? widget->objectName() : QString(), found);
    }

    // The side a tip takes by where its widget's centre lies in the reference widget.
    void directions_data()
    {
        QTest::addColumn<QPoint>("centre");
        QTest::addColumn<int>("watchType");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("angle");
        QTest::newRow("top left: below") << QPoint(200, 150) << 1 << 3 << 0;
        QTest::newRow("bottom left: above") << QPoint(200, 450) << 1 << 4 << 180;
        QTest::newRow("right strip: left of it") << QPoint(750, 300) << 1 << 2 << 90;
        QTest::newRow("top right: below") << QPoint(500, 150) << 1 << 5 << 0;
        QTest::newRow("right strip top: below") << QPoint(750, 50) << 1 << 5 << 0;
        QTest::newRow("bottom right: above") << QPoint(500, 450) << 1 << 6 << 180;
        QTest::newRow("left dock: right of it") << QPoint(200, 300) << 2 << 1 << -90;
    }

    void directions()
    {
        QFETCH(QPoint, centre);
        QFETCH(int, watchType);
        QFETCH(int, direction);
        QFETCH(int, angle);
        QWidget align(m_main);
        align.resize(40, 20);
        align.move(centre - QPoint(20, 10));
        align.show();
        TVCGuideTipsFrame frame(&align);
        frame.setAlignWidget(&align);
        frame.setReferenceWidget(m_main);
        frame.setWatchType(watchType);
        frame.updateDirection();
        QCOMPARE(frame.direction(), direction);
        QCOMPARE(frame.arrowAngle(), angle);
        frame.setIsFloat(true);
        frame.updateDirection();
        QCOMPARE(frame.direction(), 4);
    }

    // Below its widget the triangle's point touches the widget's bottom centre; above a plain
    // widget it touches the top, and the frame sits above.
    void standsNextToItsWidget()
    {
        TVCGuideTipsFrame frame(m_button);
        frame.setAlignWidget(m_button);
        frame.setReferenceWidget(m_main);
        frame.setText(QStringLiteral("A new button"));
        frame.showTip();
        QTRY_VERIFY(frame.isVisible());
        QCOMPARE(frame.direction(), 3);
        auto *triangle = frame.findChild<QLabel *>(QStringLiteral("TriangleLabel"));
        QTRY_COMPARE(triangle->mapToGlobal(QPoint(triangle->width() / 2, -TVCDpiHelper::calculate(&frame, 4))),
                     m_button->mapToGlobal(QPoint(m_button->width() / 2, m_button->height())));
        QVERIFY(!triangle->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(frame.geometry().top() >= m_button->mapToGlobal(QPoint(0, 0)).y());
    }

    // Showing: tips of this version and unresolvable ones get frames, only the resolved one stays
    // up; allShowed follows, then the click mask; a press on it closes everything.
    void showAndClose()
    {
        registry()->registerTip("resolved", "mainView.sideBar.button", "mainView", {"sideBar", ""}, 1,
                                QString::fromLatin1(tvc_version_text()));
        registry()->registerTip("missing", "mainView.nothing", "mainView", {}, 1, QString());
        registry()->registerTip("other version", "mainView.sideBar.button", "mainView", {}, 1, "1.0.0.1");
        QSignalSpy shown(registry(), &GuideRegisterManager::allShowed);
        registry()->beginShow();
        QTRY_COMPARE(shown.count(), 1);
        const QMap<QString, GuideTipInfo> tips = registry()->registry();
        QVERIFY(tips.value("resolved").resolved);
        QVERIFY(!tips.value("missing").resolved);
        QVERIFY(!tips.value("other version").resolved);
        QPointer<TVCGuideTipsFrame> frame = tips.value("resolved").tipFrame;
        QTRY_VERIFY(frame && frame->isVisible());
        QCOMPARE(frame->text(), QStringLiteral("resolved"));
        QTRY_VERIFY(!tips.value("missing").tipFrame);
        QTRY_VERIFY(!tips.value("other version").tipFrame);
        QTRY_VERIFY(registry()->clickMask());
        QCOMPARE(registry()->clickMask()->parentWidget(), m_main);
        QCOMPARE(registry()->clickMask()->geometry(), m_main->rect());
        m_main->resize(900, 650); // the mask follows
        QCOMPARE(registry()->clickMask()->geometry(), m_main->rect());
        m_main->resize(800, 600);

        tvc::test::LogCapture log;
        press(m_sideBar); // a watched widget
        QVERIFY(registry()->registry().isEmpty());
        QTRY_VERIFY(!frame);
        QTRY_VERIFY(!registry()->clickMask());
        press(m_sideBar); // nothing left to close
    }

    // An empty registry still signals, so the wizard still comes; no mask is made.
    void emptyRegistryStillSignals()
    {
        QSignalSpy shown(registry(), &GuideRegisterManager::allShowed);
        registry()->beginShow();
        QTRY_COMPARE(shown.count(), 1);
        QTest::qWait(300);
        QVERIFY(!registry()->clickMask());
    }

    // A tip whose widget's centre leaves its scroll area's view closes; one inside stays.
    void scrolledOutCloses()
    {
        auto *area = new QScrollArea(m_main);
        area->setGeometry(200, 100, 200, 100);
        auto *inner = new QWidget;
        inner->resize(180, 600);
        auto *target = new QPushButton(inner);
        target->setGeometry(10, 20, 60, 20);
        area->setWidget(inner);
        area->show();
        QVERIFY(TVCGuideTipsFrame::isVisibleInScrollArea(target));
        QVERIFY(!TVCGuideTipsFrame::isVisibleInScrollArea(nullptr));
        QVERIFY(TVCGuideTipsFrame::isVisibleInScrollArea(m_button));

        QPointer<TVCGuideTipsFrame> frame = new TVCGuideTipsFrame(target);
        frame->setAlignWidget(target);
        frame->setReferenceWidget(m_main);
        frame->showTip();
        QTRY_VERIFY(frame->isVisible());
        area->verticalScrollBar()->setValue(300);
        QVERIFY(!TVCGuideTipsFrame::isVisibleInScrollArea(target));
        QResizeEvent resize(inner->size(), inner->size());
        QApplication::sendEvent(inner, &resize);
        QTRY_VERIFY(!frame);

        // Without a widget a tip closes on its first show.
        QPointer<TVCGuideTipsFrame> lone = new TVCGuideTipsFrame;
        lone->showTip();
        QTRY_VERIFY(!lone);
        delete area;
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, TestGuideTips)

#include "tst_guide_tips.moc"
