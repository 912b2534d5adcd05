#include "TestEnvironment.h"
#include "LogCapture.h"
#include "TestWait.h"

#include "TVCDialogView.h"
#include "TVCLoadingViews.h"
#include "frontkit-interface.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

class TestLoadingViews : public QObject {
    Q_OBJECT

    tvc::test::LogCapture m_log;

private slots:
    void ticksRunOneToEight()
    {
        TVCLoadingEvent spinner;
        QWidget target;
        QList<int> seen;
        spinner.startLoadingTimer(&target, 1000000);
        for (int i = 0; i < 10; ++i) {
            spinner.handleTVCLoadingEvent();
            seen << target.property("status").toInt();
        }
        QCOMPARE(seen, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 1, 2}));
        // The counter survives a stop.
        spinner.stopLoadingTimer();
        spinner.handleTVCLoadingEvent();
        QCOMPARE(target.property("status").toInt(), 3);
    }

    void restartMovesTheTargetOnly()
    {
        TVCLoadingEvent spinner;
        QSignalSpy started(&spinner, &TVCLoadingEvent::startLoading);
        QSignalSpy stopped(&spinner, &TVCLoadingEvent::stopLoading);
        auto first = std::make_unique<QWidget>();
        QWidget second;
        spinner.startLoadingTimer(first.get(), 10);
        QVERIFY(tvc::test::waitFor([&] { return first->property("status").isValid(); }));
        spinner.startLoadingTimer(&second, 100000);
        QCOMPARE(started.count(), 1);
        // Still ticking at the first interval, now on the second widget.
        QVERIFY(tvc::test::waitFor([&] { return second.property("status").toInt() >= 2; }));
        // A deleted target: ticks do nothing.
        spinner.startLoadingTimer(first.get(), 10);
        first.reset();
        const int before = second.property("status").toInt();
        spinner.handleTVCLoadingEvent();
        QCOMPARE(second.property("status").toInt(), before);
        spinner.stopLoadingTimer();
        spinner.stopLoadingTimer();
        QCOMPARE(stopped.count(), 2);
        QCOMPARE(started.count(), 1);
    }

    void countryCode()
    {
        QCOMPARE(tvc_get_gcc_value(), QStringLiteral("KR"));
        tvc_set_gcc_value(QStringLiteral("JP"));
        QCOMPARE(tvc_get_gcc_value(), QStringLiteral("JP"));
        QVERIFY(!m_log.contains(QStringLiteral("gcc value is empty from server"), "GCC"));
        QVERIFY(m_log.contains(QStringLiteral("current gcc is JP"), "GCC"));
        // The locale here is the default en-US.
        tvc_set_gcc_value(QString());
        QCOMPARE(tvc_get_gcc_value(), QStringLiteral("US"));
        QVERIFY(m_log.contains(QStringLiteral("gcc value is empty from server! init by local language"), "GCC"));
    }

    void loadingViewStates()
    {
        TVCDialogView dialog;
        auto *view = new LoginLoadingView(dialog.content());
        auto *layout = new QVBoxLayout(dialog.content());
        layout->addWidget(view);
        auto *desc = view->findChild<QLabel *>(QStringLiteral("loginLoadingDescLabel"));
        auto *progress = view->findChild<QLabel *>(QStringLiteral("loginLoadingProgressLabel"));
        QSignalSpy started(view, &LoginLoadingView::startTVCLoadingEvent);
        QSignalSpy stopped(view, &LoginLoadingView::stopTVCLoadingEvent);
        dialog.show();
        QCOMPARE(started.count(), 1);
        QCOMPARE(desc->text(), QStringLiteral("login.load_and_check"));
        QVERIFY(progress->isHidden());
        view->showDownloadState(true);
        QCOMPARE(desc->text(), QStringLiteral("login.download_packet"));
        QVERIFY(!progress->isHidden());

        // With a download address only the cancel handler is connected.
        auto *cancel = view->findChild<TVCCancel *>();
        QVERIFY(cancel);
        QSignalSpy cancelled(cancel, &TVCCancel::cancelSignal);
        view->checkUpdateStatus(QStringLiteral("http://127.0.0.1:9/update.bin"));
        QVERIFY(m_log.contains(QStringLiteral("checkUpdateStatus(), downFileUrl"), "main/update"));
        QCOMPARE(stopped.count(), 0);
        dialog.reject();
        dialog.show();
        dialog.reject();
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(cancelled.first().first().toBool(), true);

        // Without an address and no update found: the spinner stops.
        view->checkUpdateStatus(QString());
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(desc->text(), QStringLiteral("login.load_and_check"));
    }
};

TVC_TEST_MAIN(TestLoadingViews)
#include "tst_loading_views.moc"
