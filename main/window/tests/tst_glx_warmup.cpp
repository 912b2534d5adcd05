// The GLX warm-up on the application's X display against Qt making native windows at the same
// time, as the start-up does: every window is made and shown, and the warm-up ends.
#include "GlxWarmup.h"
#include "TestWindowWait.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <qpa/qplatformnativeinterface.h>

#include <obs-nix-platform.h>

#include <memory>
#include <vector>

class TestGlxWarmup : public QObject {
    Q_OBJECT

private slots:
    void windowsMadeWhileItRuns()
    {
        // The first round's worker sets GLX up while Qt makes its first windows; the later
        // rounds query a display that is set up, beside Qt's windows again.
        for (int round = 0; round < 3; ++round) {
            std::unique_ptr<GlxWarmup> warmup = GlxWarmup::startForApplication();
            QVERIFY(warmup);
            std::vector<std::unique_ptr<QWidget>> windows;
            for (int i = 0; i < 4; ++i) {
                auto window = std::make_unique<QWidget>();
                window->resize(120, 80);
                for (int j = 0; j < 3; ++j) {
                    auto *child = new QWidget(window.get());
                    child->setAttribute(Qt::WA_NativeWindow);
                    child->setGeometry(j * 30, 0, 30, 30);
                }
                window->show();
                windows.push_back(std::move(window));
            }
            for (const auto &window : windows) {
                QVERIFY(tvc::test::waitForWindowExposed(window.get()));
                for (QWidget *child : window->findChildren<QWidget *>())
                    QVERIFY(child->internalWinId());
            }
            warmup.reset();
        }
    }

    // It warms Qt's display, not the connection libobs was given.
    void warmsQtsDisplay()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        obs_set_nix_platform_display(nullptr);
        QVERIFY(GlxWarmup::startForApplication());
        qputenv("QT_XCB_GL_INTEGRATION", "xcb_egl");
        QVERIFY(!GlxWarmup::startForApplication());
        qunsetenv("QT_XCB_GL_INTEGRATION");
    }
};

TVC_TEST_MAIN(TestGlxWarmup)
#include "tst_glx_warmup.moc"
