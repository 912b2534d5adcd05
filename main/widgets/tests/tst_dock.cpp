// Docks: one begin and one end per resize gesture, the top-level view's framing relayed only
// while docked, hide on close with its warning, floating geometry across DPI changes, and the
// title bar's buttons, "more" menu and elided title.
#include "DpiTestView.h"
#include "TVCAlertView.h"
#include "TVCApp.h"
#include "TVCDock.h"
#include "TVCDpiHelper.h"
#include "TVCPopupMenu.h"
#include "TVCWidgetDpiAdapter.h"
#include "Monitors.h"
#include "TestEnvironment.h"
#include "global-config.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtWidgets/private/qwidgetresizehandler_p.h>

#include <util/config-file.h>

#include <functional>

namespace {

// A top-level view with the framing signals that a dock relays by name.
class FramingView : public QWidget {
    Q_OBJECT

signals:
    void beginResizeSignal();
    void endResizeSignal();
    void visibleSignal(bool visible);
};

class TestDock : public TVCDock {
public:
    using TVCDock::onDpiChanged;
    using TVCDock::onScreenAvailableGeometryChanged;
    using TVCDock::TVCDock;
};

void sendMouse(QWidget *target, QEvent::Type type, const QPoint &global, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, target->mapFromGlobal(global), global, Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Answers every alert that opens: counts it, ticks its check box when asked, presses OK.
class AlertAnswerer : public QObject {
public:
    explicit AlertAnswerer(bool tick) : tick(tick)
    {
        connect(&timer, &QTimer::timeout, this, [this]() {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *alert = qobject_cast<TVCAlertView *>(widget);
                if (!alert || !alert->isVisible() || answered.contains(alert))
                    continue;
                answered.append(alert);
                if (auto *box = alert->findChild<QCheckBox *>()) {
                    checkText = box->text();
                    box->setChecked(this->tick);
                }
                if (auto *buttons = alert->findChild<QDialogButtonBox *>())
                    buttons->button(QDialogButtonBox::Ok)->click();
            }
        });
        timer.start(5);
    }
    int count() const { return answered.size(); }

    bool tick;
    QString checkText;

private:
    QTimer timer;
    QList<QPointer<TVCAlertView>> answered;
};

} // namespace

class tst_dock : public QObject {
    Q_OBJECT

    // A floating dock of a shown main window, its framework resize handler wrapped.
    static void makeFloating(QMainWindow &window, TVCDock &dock, const QRect &geometry)
    {
        window.addDockWidget(Qt::LeftDockWidgetArea, &dock);
        window.show();
        dock.setFloating(true);
        dock.setGeometry(geometry);
        dock.show();
        QVERIFY(tvc::test::waitForWindowExposed(&dock));
        QTRY_VERIFY(dock.findChild<TVCWidgetResizeHandler *>());
        dock.setGeometry(geometry);
        // The queued copy of the floating geometry has run once the next turn is over.
        QCoreApplication::processEvents();
    }

private slots:
    void resizeGestureGivesOneBeginAndOneEnd()
    {
        QMainWindow window;
        auto &dock = *new TVCDock(&window);
        makeFloating(window, dock, QRect(100, 100, 400, 300));
        QSignalSpy begins(&dock, &TVCDock::beginResizeSignal);
        QSignalSpy ends(&dock, &TVCDock::endResizeSignal);

        // A press inside the dock moves nothing and resizes nothing: no signals.
        QPoint pos = dock.mapToGlobal(QPoint(200, 150));
        sendMouse(&dock, QEvent::MouseButtonPress, pos, Qt::LeftButton);
        sendMouse(&dock, QEvent::MouseMove, pos + QPoint(30, 30), Qt::LeftButton);
        sendMouse(&dock, QEvent::MouseButtonRelease, pos + QPoint(30, 30), Qt::NoButton);
        QCOMPARE(dock.size(), QSize(400, 300));
        QCOMPARE(begins.count(), 0);
        QCOMPARE(ends.count(), 0);

        // Grab the bottom-right corner and drag it in several steps.
        pos = dock.mapToGlobal(QPoint(dock.width() - 1, dock.height() - 1));
        sendMouse(&dock, QEvent::MouseButtonPress, pos, Qt::LeftButton);
        QElapsedTimer sinceLastMove;
        for (int step = 1; step <= 4; ++step) {
            sendMouse(&dock, QEvent::MouseMove, pos + QPoint(10 * step, 10 * step), Qt::LeftButton);
            sinceLastMove.start();
        }
        QVERIFY(dock.width() > 400);
        QCOMPARE(begins.count(), 1);
        QCOMPARE(ends.count(), 0);

        // Resting ends the gesture after 200 ms; the release then adds nothing.
        QVERIFY(ends.wait(5000));
        // A coarse 200 ms timer may fire up to 5 % early.
        QVERIFY(sinceLastMove.elapsed() >= 180);
        QCOMPARE(ends.count(), 1);
        sendMouse(&dock, QEvent::MouseButtonRelease, pos + QPoint(40, 40), Qt::NoButton);
        QCOMPARE(begins.count(), 1);
        QCOMPARE(ends.count(), 1);

        // A new gesture begins again and ends at its release, before any rest.
        pos = dock.mapToGlobal(QPoint(dock.width() - 1, dock.height() - 1));
        sendMouse(&dock, QEvent::MouseButtonPress, pos, Qt::LeftButton);
        sendMouse(&dock, QEvent::MouseMove, pos + QPoint(15, 15), Qt::LeftButton);
        QCOMPARE(begins.count(), 2);
        sendMouse(&dock, QEvent::MouseButtonRelease, pos + QPoint(15, 15), Qt::NoButton);
        QCOMPARE(ends.count(), 2);
    }

    void framingOfTheViewIsRelayedOnlyWhileDocked()
    {
        FramingView view;
        view.resize(600, 400);
        auto *dock = new TVCDock(&view);
        QSignalSpy begins(dock, &TVCDock::beginResizeSignal);
        QSignalSpy ends(dock, &TVCDock::endResizeSignal);
        QSignalSpy visible(dock, &TVCDock::visibleSignal);

        emit view.beginResizeSignal();
        emit view.endResizeSignal();
        emit view.visibleSignal(true);
        QCOMPARE(begins.count(), 1);
        QCOMPARE(ends.count(), 1);
        QCOMPARE(visible.count(), 1);

        dock->setFloating(true);
        emit view.beginResizeSignal();
        emit view.endResizeSignal();
        QCOMPARE(begins.count(), 1);
        QCOMPARE(ends.count(), 1);

        // A view without the signals leaves the dock working, unframed.
        QWidget plain;
        TVCDock unframed(&plain);
        plain.show();
        QVERIFY(unframed.isVisible());
    }

    void closeHidesAndWarnsOneTurnLater()
    {
        config_t *config = App()->GlobalConfig();
        QVERIFY(config);
        config_set_bool(config, "General", "WarnedAboutClosingDocks", false);

        TVCDock dock;
        QSignalSpy visible(&dock, &TVCDock::visibleSignal);
        dock.show();
        QCOMPARE(visible.count(), 1);
        QCOMPARE(visible.last().at(0).toBool(), true);
        {
            AlertAnswerer answerer(false);
            QVERIFY(!dock.close());
            QVERIFY(dock.isHidden());
            QCOMPARE(visible.last().at(0).toBool(), false);
            QCOMPARE(answerer.count(), 0);
            QTRY_COMPARE(answerer.count(), 1);
            QCOMPARE(answerer.checkText, QStringLiteral("DoNotShowAgain"));
            QVERIFY(!config_get_bool(config, "General", "WarnedAboutClosingDocks"));
        }
        {
            // Not ticked: the warning comes again; ticked, it is stored in global.ini.
            AlertAnswerer answerer(true);
            dock.show();
            dock.close();
            QTRY_COMPARE(answerer.count(), 1);
            QVERIFY(config_get_bool(config, "General", "WarnedAboutClosingDocks"));
            char path[512];
            QVERIFY(GetConfigPath(path, sizeof(path), "TalvoCast/global.ini") > 0);
            QFile file(QString::fromUtf8(path));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().contains("WarnedAboutClosingDocks=true"));
        }
        {
            // Once silenced, a close only hides; the queued turn has nothing to show.
            AlertAnswerer answerer(false);
            dock.show();
            dock.close();
            QVERIFY(dock.isHidden());
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QCOMPARE(answerer.count(), 0);
        }
    }

    void floatingGeometryFollowsTheDpi()
    {
        QMainWindow window;
        auto &dock = *new TestDock(&window);
        makeFloating(window, dock, QRect(20, 20, 400, 300));
        const QRect suggested(1, 2, 3, 4);

        // While the owner changes the state, and on a first show, the suggestion stands.
        dock.setStateChanging(true);
        QCOMPARE(dock.onDpiChanged(1.5, 1.0, suggested, false), suggested);
        QCOMPARE(dock.onDpiChanged(1.5, 1.0, suggested, true), suggested);
        QCOMPARE(dock.size(), QSize(400, 300));
        QTRY_VERIFY(!dock.isStateChanging());

        const QRect scaled = dock.onDpiChanged(1.5, 1.0, suggested, false);
        QCOMPARE(scaled.size(), QSize(600, 450));
        QCOMPARE(dock.size(), QSize(600, 450));

        // A smaller work area moves the floating dock into it.
        const QRect available(0, 0, 500, 400);
        dock.onScreenAvailableGeometryChanged(available);
        QVERIFY(available.contains(dock.geometry()));

        // A docked dock keeps the suggestion.
        dock.setFloating(false);
        QCOMPARE(dock.onDpiChanged(1.0, 1.5, suggested, false), suggested);
    }

    void movingStateFollowsTheTitlePress()
    {
        QMainWindow window;
        auto &dock = *new TVCDock(&window);
        window.addDockWidget(Qt::LeftDockWidgetArea, &dock);
        window.show();
        TVCDockTitle *title = dock.titleWidget();
        QTest::mousePress(title, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(dock.isMoving());
        QVERIFY(dock.property("moving").toBool());
        QVERIFY(!dock.property("movingAndFloating").toBool());
        QTest::mouseRelease(title, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(!dock.isMoving());
        QTest::mousePress(title, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(!dock.isMoving());
    }

    void titleButtonsMenuAndElision()
    {
        TVCDock dock;
        TVCDockTitle *title = dock.titleWidget();
        QAction first(QStringLiteral("first"));
        first.setObjectName(QStringLiteral("addButton"));
        first.setProperty("type", QStringLiteral("add"));
        first.setToolTip(QStringLiteral("Add"));
        QAction second(QStringLiteral("second"));
        title->setButtonActions({&first});
        title->setButtonActions({&second});
        QCOMPARE(title->buttonActions(), QList<QAction *>{&second});

        QList<QToolButton *> buttons;
        for (QToolButton *button : title->findChildren<QToolButton *>())
            if (button != title->advButton())
                buttons.append(button);
        QCOMPARE(buttons.size(), 2);
        auto *added = title->findChild<QToolButton *>(QStringLiteral("addButton"));
        QVERIFY(added);
        QCOMPARE(added->property("type").toString(), QStringLiteral("add"));
        QCOMPARE(added->toolTip(), QStringLiteral("Add"));
        QSignalSpy triggered(&first, &QAction::triggered);
        added->click();
        QCOMPARE(triggered.count(), 1);

        // The "more" button shows once a menu is attached and opens it.
        QVERIFY(title->advButton()->isHidden());
        title->setAdvButtonMenu(static_cast<QMenu *>(nullptr));
        QVERIFY(title->advButton()->isHidden());
        QMenu menu;
        menu.addAction(QStringLiteral("entry"));
        title->setAdvButtonMenu(&menu);
        QVERIFY(!title->advButton()->isHidden());
        QSignalSpy shown(&menu, &QMenu::aboutToShow);
        QTimer::singleShot(0, &menu, &QMenu::hide);
        title->advButton()->click();
        QCOMPARE(shown.count(), 1);
        title->setAdvButtonActions({&second});
        QVERIFY(!title->advButton()->isHidden());
        // The actions' popup is made when the button first opens it, and made once.
        QVERIFY(!title->findChild<TVCPopupMenu *>());
        QList<QPointer<TVCPopupMenu>> opened;
        for (int round = 0; round < 2; ++round) {
            QTimer::singleShot(0, title, [title, &opened, &second]() {
                TVCPopupMenu *popup = title->findChild<TVCPopupMenu *>();
                opened.append(popup);
                if (popup) {
                    QVERIFY(popup->isVisible());
                    QCOMPARE(popup->actions(), QList<QAction *>{&second});
                    popup->hide();
                }
            });
            title->advButton()->click();
        }
        QCOMPARE(opened.size(), 2);
        QVERIFY(opened[0] && opened[0] == opened[1]);
        QCOMPARE(title->findChildren<TVCPopupMenu *>().size(), 1);

        // A title wider than the label ends in an ellipsis, re-elided when the label grows.
        const QString text = QStringLiteral("A rather long title of a panel in a dock");
        dock.setWindowTitle(text);
        dock.resize(200, 200);
        dock.show();
        auto *label = title->findChild<QLabel *>(QStringLiteral("titleLabel"));
        QVERIFY(label);
        QTRY_VERIFY(label->text().endsWith(QChar(0x2026)));
        dock.resize(1500, 200);
        QTRY_COMPARE(label->text(), text);
    }

    void titleButtonsTakeTheirActionsRules_data()
    {
        QTest::addColumn<bool>("afterShow");
        QTest::newRow("made before the first show") << false;
        QTest::newRow("added to a shown title") << true;
    }

    void titleButtonsTakeTheirActionsRules()
    {
        // A rule keyed on a property the action carries reaches the button made for it.
        QFETCH(bool, afterShow);
        qApp->setStyleSheet(QStringLiteral("TVCDockTitle QToolButton { min-width: 20px; max-width: 20px; }"
                                           "TVCDockTitle QToolButton[kind=\"wide\"] { min-width: 47px; max-width: 47px; }"));
        const auto unstyled = qScopeGuard([]() { qApp->setStyleSheet(QString()); });
        QMainWindow window;
        auto *dock = new TVCDock(&window);
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        QAction wide(QStringLiteral("wide"));
        wide.setObjectName(QStringLiteral("wideButton"));
        wide.setProperty("kind", QStringLiteral("wide"));
        QAction plain(QStringLiteral("plain"));
        plain.setObjectName(QStringLiteral("plainButton"));
        if (!afterShow)
            dock->titleWidget()->setButtonActions({&wide, &plain});
        window.show();
        QVERIFY(tvc::test::waitForWindowExposed(&window));
        if (afterShow)
            dock->titleWidget()->setButtonActions({&wide, &plain});
        auto *wideButton = dock->titleWidget()->findChild<QToolButton *>(QStringLiteral("wideButton"));
        auto *plainButton = dock->titleWidget()->findChild<QToolButton *>(QStringLiteral("plainButton"));
        QVERIFY(wideButton && plainButton);
        QTRY_VERIFY(wideButton->isVisible() && plainButton->isVisible());
        // The same frame around contents of 47 and 20 pixels.
        QTRY_COMPARE(wideButton->width() - plainButton->width(), 27);
    }

    void resizeHandlerGoneBeforeItsCheckIsNotWrapped()
    {
        QMainWindow window;
        auto *dock = new TVCDock(&window);
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        delete new QWidgetResizeHandler(dock);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!dock->findChild<TVCWidgetResizeHandler *>());

        // The framework's own handler, made on first floating, is wrapped.
        dock->setFloating(true);
        QTRY_VERIFY(dock->findChild<TVCWidgetResizeHandler *>());
    }

    void showRightAfterAPassMakesNoOther()
    {
        // As in the studio: docks of a main window inside a DPI-aware top-level view.
        DpiTestView view;
        auto *window = new QMainWindow(&view);
        window->setWindowFlags(Qt::Widget);
        (new QVBoxLayout(&view))->addWidget(window);
        auto *dock = new TVCDock(window);
        window->addDockWidget(Qt::LeftDockWidgetArea, dock);
        auto *label = new QLabel(QStringLiteral("panel"), dock);
        int passes = 0;
        {
            TVCDpiHelper helper;
            helper.notifyDpiChanged(label, [&passes]() { ++passes; });
        }
        dock->hide();
        view.show();
        // The view's first show made the dock's first pass; shown in the same turn, it makes
        // no second one.
        QCOMPARE(passes, 1);
        dock->show();
        QCOMPARE(passes, 1);
        QVERIFY(tvc::test::waitForWindowExposed(&view));

        // Shown again in a later turn, it takes the rules recorded meanwhile.
        dock->hide();
        {
            TVCDpiHelper later;
            later.setMinimumWidth(label, 10);
        }
        dock->show();
        QCOMPARE(passes, 2);
        QCOMPARE(label->minimumWidth(), TVCDpiHelper::calculate(TVCDpiHelper::getDpi(label), 10));
    }


    void chromeTakesTheThemesRules_data()
    {
        QTest::addColumn<bool>("floating");
        QTest::newRow("docked at the view's first show") << false;
        QTest::newRow("floating, made after the view's show") << true;
    }

    void chromeTakesTheThemesRules()
    {
        // The theme fixes the title's tool buttons at 22 x 22 and leaves the content frame bare;
        // the panels' sheets must not reach over it, at the first show or after a factor change.
        QFETCH(bool, floating);
        QFile theme(tvc::test::treePath(TVC_THEME_SHEET));
        QVERIFY(theme.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(theme.readAll()));
        const auto unstyled = qScopeGuard([]() { qApp->setStyleSheet(QString()); });

        DpiTestView view;
        view.resize(900, 600);
        auto *window = new QMainWindow(&view);
        window->setWindowFlags(Qt::Widget);
        (new QVBoxLayout(&view))->addWidget(window);
        const auto makeDock = [window]() {
            auto *dock = new TVCDock(window);
            window->addDockWidget(Qt::LeftDockWidgetArea, dock);
            dock->setWidget(new QLabel(QStringLiteral("panel")));
            dock->titleWidget()->setAdvButtonActions({new QAction(QStringLiteral("entry"), dock)});
            return dock;
        };
        TVCDock *dock = floating ? nullptr : makeDock();
        view.show();
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        QWidget *watched = &view;
        if (floating) {
            dock = makeDock();
            dock->setFloating(true);
            dock->show();
            QVERIFY(tvc::test::waitForWindowExposed(dock));
            watched = dock;
        }

        const auto check = [dock]() {
            QToolButton *more = dock->titleWidget()->advButton();
            QTRY_COMPARE(more->size(), QSize(22, 22));
            QCOMPARE(more->minimumSize(), QSize(22, 22));
            QCOMPARE(dock->getContent()->frameWidth(), 0);
            // The panels keep their sheets.
            QVERIFY(dock->getContent()->styleSheet().contains(QLatin1String("QToolButton")));
        };
        check();
        const QString before = dock->getContent()->styleSheet();
        tvc::platform::injectDpiChange(watched, 192);
        QTRY_COMPARE(dock->getDpi(), 2.0);
        QVERIFY(dock->getContent()->styleSheet() != before);
        check();
    }

    void setWidgetHostsThePanel()
    {
        TVCDock dock;
        auto *panel = new QLabel(QStringLiteral("panel"));
        panel->setWindowTitle(QStringLiteral("Scenes"));
        dock.setWidget(panel);
        QCOMPARE(dock.windowTitle(), QStringLiteral("Scenes"));
        QCOMPARE(dock.getHostedWidget(), panel);
        QCOMPARE(panel->parentWidget(), dock.getContent());
        QCOMPARE(dock.QDockWidget::widget(), dock.getContent());
        QCOMPARE(dock.getContent()->objectName(), QStringLiteral("content"));
        dock.setContentMarginLeft(3);
        dock.setContentMarginBottom(7);
        QCOMPARE(dock.getContent()->layout()->contentsMargins(), QMargins(3, 0, 0, 7));
    }
};

int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment environment;
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/TalvoCast/");
    for (const char *folder : {"crashDump", "kelto_shopping", "Cache"})
        QDir().mkpath(config + QLatin1String(folder));
    TVCApp app(argc, argv, nullptr);
    if (!app.InitGlobalConfig())
        return 1;
    tst_dock tc;
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_dock.moc"
