// What every live-info dialog shares, under the offscreen platform: the step caption of a
// prepare pass, the one loading overlay that follows its widget, Alt+F4 refused, a press whose
// release was lost completed by the resolution button, the dispatch of records without a dialog,
// and the scheduled-live notice; the go-live tests' dialog stepper closes a dialog that stays open.
#include "LiveInfoDriver.h"
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "PointerState.h"
#include "TVCLiveInfoBase.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "TVCScheduledLiveNotice.h"
#include "TestWindowWait.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <atomic>

namespace {

// A platform dialog's own title and OK button, as subclasses set them before updateStepTitle.
class StepDialog : public TVCLiveInfoBase {
public:
    // updateStepTitle works on what is already there: it appends the step to the title, as in
    // "Twitch(1/3)", and replaces the button's text, or leaves both alone outside a prepare pass.
    // Run before the title and the button are set, it would have nothing to change.
    explicit StepDialog(TVCPlatformBase *platform) : TVCLiveInfoBase(platform)
    {
        setWindowTitle(QStringLiteral("Twitch"));
        okButton = new QPushButton(QStringLiteral("OK"), content());
        updateStepTitle(okButton);
    }
    // Owned by the dialog's content widget and deleted with it.
    QPushButton *okButton;
};

} // namespace

class tst_live_info_base : public QObject {
    Q_OBJECT

    TVCPlatformApi *api() const { return TVCPlatformApi::instance(); }

private slots:
    // Runs after each test function and each data row. The API object is a singleton, so a status
    // or step count left behind would change the captions of later dialogs. The button query must
    // go as well: lostReleaseIsCompleted installs a lambda that refers to its own local variables.
    void cleanup()
    {
        api()->liveStatus = TVCPlatformApi::Normal;
        api()->stepCount = 0;
        tvc::platform::setLeftButtonUpQuery({});
    }

    void stepTitles_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("prepareLive");
        // Of the three statuses used here only 1 changes the dialog. A single platform gets the
        // go-live caption without a count; with several, the steps before the last say "Next" and
        // the last one says go live. The captions are compared as raw translation keys.
        QTest::newRow("one platform") << 1 << 1 << 1 << "Live.Check.GoLive" << "Twitch" << true;
        QTest::newRow("first of three") << 1 << 3 << 1 << "Next" << "Twitch(1/3)" << true;
        QTest::newRow("second of three") << 1 << 3 << 2 << "Next" << "Twitch(2/3)" << true;
        QTest::newRow("last of three") << 1 << 3 << 3 << "Live.Check.GoLive" << "Twitch(3/3)" << true;
        QTest::newRow("from the channel area") << 0 << 3 << 1 << "OK" << "Twitch" << false;
        QTest::newRow("while living") << 4 << 3 << 1 << "OK" << "Twitch" << false;
    }
    void stepTitles()
    {
        QFETCH(int, status);
        QFETCH(int, total);
        QFETCH(int, step);
        // Status, total and step have to be in place before the dialog is built, since its
        // constructor already writes the caption. The platform is declared first so that it
        // outlives the dialog that points to it.
        api()->liveStatus = status;
        api()->stepCount = total;
        TVCPlatformBase platform;
        platform.stepNumber = step;
        StepDialog dialog(&platform);
        QTEST(dialog.okButton->text(), "text");
        QTEST(dialog.windowTitle(), "title");
        QTEST(dialog.okButton->property("prepareLive").toBool(), "prepareLive");
    }

    void frameIsFixedAndClosesOnlyByItsButtons()
    {
        TVCLiveInfoBase dialog(nullptr);
        dialog.show();
        QVERIFY(tvc::test::waitForWindowExposed(&dialog));
        // Equal minimum and maximum sizes are what fix the frame, at 720 x 710 scaled for the
        // display.
        const QSize fixed = TVCDpiHelper::calculate(&dialog, QSize(720, 710));
        QCOMPARE(dialog.minimumSize(), fixed);
        QCOMPARE(dialog.maximumSize(), fixed);
        QVERIFY(!dialog.getHasCloseButton());
        QVERIFY(!dialog.getResizeEnabled());
    }

    void oneOverlayFollowsItsWidget()
    {
        TVCLiveInfoBase dialog(nullptr);
        // Both widgets are created before the dialog is shown, so they become visible with it. Qt
        // delivers a visible widget's resize event at once, which lets the geometry checks below
        // do without waiting.
        auto *first = new QWidget(dialog.content());
        auto *second = new QWidget(dialog.content());
        first->resize(200, 100);
        second->resize(300, 150);
        dialog.show();

        dialog.showLoading(first);
        QVERIFY(dialog.getIsLoading());
        // There is no hideLoading in between: the second call has to move or replace the overlay,
        // never add another. The search by object name covers the whole dialog, so an overlay left
        // on the first widget would be counted.
        dialog.showLoading(second);
        const QList<QWidget *> overlays = dialog.findChildren<QWidget *>(QStringLiteral("loadingBG"));
        QCOMPARE(overlays.size(), 1);
        QWidget *overlay = overlays.constFirst();
        QCOMPARE(overlay->parentWidget(), second);
        QCOMPARE(overlay->geometry(), QRect(0, 0, 300, 150));
        QVERIFY(overlay->findChild<QPushButton *>(QStringLiteral("loadingBtn")));

        second->resize(420, 77);
        QCOMPARE(overlay->geometry(), QRect(0, 0, 420, 77));
        // The first widget is no longer watched: its resizes move nothing.
        first->resize(10, 10);
        QCOMPARE(overlay->geometry(), QRect(0, 0, 420, 77));

        QPointer<QWidget> gone = overlay;
        dialog.hideLoading();
        // The pointer is already null without a turn of the event loop, so the overlay must be
        // deleted directly and not by deleteLater.
        QVERIFY(!gone);
        QVERIFY(!dialog.getIsLoading());

        // Harmless once the covered widget has gone with its overlay.
        dialog.showLoading(first);
        delete first;
        dialog.hideLoading();
        dialog.hideLoading();
        QVERIFY(dialog.findChildren<QWidget *>(QStringLiteral("loadingBG")).isEmpty());
    }

    void altF4IsRefused()
    {
        TVCLiveInfoBase dialog(nullptr);
        dialog.show();
        QVERIFY(tvc::test::waitForWindowExposed(&dialog));
        QTest::keyPress(&dialog, Qt::Key_Alt, Qt::AltModifier);
        // The test only sends key events and then asks for the close itself. While Alt and F4 are
        // held, close() has to return false and leave the dialog open.
        QTest::keyPress(&dialog, Qt::Key_F4, Qt::AltModifier);
        QVERIFY(!dialog.close());
        QVERIFY(dialog.isVisible());
        QTest::keyRelease(&dialog, Qt::Key_F4, Qt::AltModifier);
        QTest::keyRelease(&dialog, Qt::Key_Alt, Qt::NoModifier);
        // F4 alone, then the dialog's own close.
        QTest::keyClick(&dialog, Qt::Key_F4);
        // This fails if the refusal outlasts the keys: once both are released, and after F4
        // without Alt, an ordinary close must go through.
        QVERIFY(dialog.close());
        QVERIFY(!dialog.isVisible());
    }

    // The release went to another program: the button is completed once the left button is up.
    void lostReleaseIsCompleted()
    {
        std::atomic<bool> up{false};
        std::atomic<int> asked{0};
        // Stands in for the real state of the mouse button, so the test decides when the button
        // counts as released; the counter shows how often the dialog has asked.
        tvc::platform::setLeftButtonUpQuery([&]() {
            ++asked;
            return up.load();
        });
        TVCLiveInfoBase dialog(nullptr);
        QFrame *frame = dialog.createResolutionButtonsFrame();
        auto *button = frame->findChild<QCheckBox *>(QStringLiteral("ToResolutionBtn"));
        QVERIFY(button);
        dialog.show();
        QSignalSpy clicked(button, &QAbstractButton::clicked);

        // A press with no release to follow, as when the release goes elsewhere. Qt alone would
        // keep the button down.
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        QVERIFY(button->isDown());
        // Two questions show that the state is polled repeatedly. As long as the answer is "not
        // up", the button has to stay down and no click may be emitted.
        QVERIFY(tvc::test::waitFor([&]() { return asked >= 2; }));
        QVERIFY(button->isDown());
        QCOMPARE(clicked.count(), 0);

        up = true;
        // The next poll sees the button up and completes the press as one click. The signal's
        // argument is the checked state, so the check box must not end up checked.
        QVERIFY(tvc::test::waitFor([&]() { return clicked.count() == 1; }));
        QVERIFY(!button->isDown());
        QCOMPARE(clicked.constFirst().constFirst().toBool(), false);
    }

    void recordsWithoutDialogShowNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("RIPLA") << "RIPLA";
        QTest::newRow("custom RTMP") << "Custom RTMP";
        // Differs from the platform's "Twitch" only in case, so it must find no dialog.
        QTest::newRow("names compare with case") << "twitch";
    }
    void recordsWithoutDialogShowNothing()
    {
        QFETCH(QString, name);
        QVariantMap record{{QStringLiteral("channel_name"), name}, {QStringLiteral("channel_uuid"), QStringLiteral("u1")}};
        // 0 is the result when no dialog was run; the modal check confirms that none was left open
        // either.
        QCOMPARE(showLiveInfo(record, nullptr), 0);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void scheduledNoticeElidesItsTitle()
    {
        const QString title = QStringLiteral("A scheduled broadcast whose title is far longer than the notice is wide");
        TVCScheLiveNotice notice(title, QString());
        auto *titleLabel = notice.findChild<QLabel *>(QStringLiteral("scheLiveTitleLabel"));
        auto *startLabel = notice.findChild<QLabel *>(QStringLiteral("scheLiveStartTimeLabel"));
        auto *message = notice.findChild<QLabel *>(QStringLiteral("messageLabel"));
        QVERIFY(titleLabel && startLabel && message);
        notice.resize(260, 260);
        notice.show();
        // 0x2026 is the ellipsis character. The text is cut to the label's width, which settles
        // only after the notice has been laid out, hence the wait.
        QVERIFY(tvc::test::waitFor([&]() { return titleLabel->text().endsWith(QChar(0x2026)); }));
        QVERIFY(startLabel->text().isEmpty());
        QCOMPARE(message->text(), QStringLiteral("Schedule.Live.Notice.Message"));
        notice.resize(1400, 260);
        // The full title has to be kept apart from the label's text: once shortened, the label
        // alone could not give it back when the notice widens.
        QVERIFY(tvc::test::waitFor([&]() { return titleLabel->text() == title; }));
    }

    void scheduledNoticeLogsOnlyItsOk()
    {
        tvc::test::LogCapture capture;
        const auto steps = [&]() {
            int n = 0;
            // The comparison counts as 1 for a matching record and 0 for others, so steps() is the
            // number of user steps logged for this notice since the capture began.
            for (const auto &record : capture.records())
                n += record.type == "uiStep" && record.module == "TVCScheLiveNotice";
            return n;
        };
        {
            TVCScheLiveNotice notice(QStringLiteral("Title"), QStringLiteral("03/15/2021 02:30 PM UTC+9"));
            notice.show();
            // Dismissing the notice must not be logged as a step, so the count is still 0
            // afterwards and the single record found later can only come from the OK button.
            notice.reject();
        }
        QCOMPARE(steps(), 0);
        TVCScheLiveNotice notice(QStringLiteral("Title"), QStringLiteral("03/15/2021 02:30 PM UTC+9"));
        // Queued before exec(), which blocks: the click runs inside the dialog's own loop and ends
        // it as accepted.
        QTimer::singleShot(0, &notice, [&]() { notice.findChild<QPushButton *>(QStringLiteral("okButton"))->click(); });
        QCOMPARE(notice.exec(), int(QDialog::Accepted));
        QCOMPARE(steps(), 1);
        for (const auto &record : capture.records())
            if (record.type == "uiStep" && record.module == "TVCScheLiveNotice") {
                QCOMPARE(QString::fromStdString(record.controls), QStringLiteral("Schedule Live Notice's Ok Button"));
                QCOMPARE(QString::fromStdString(record.action), QStringLiteral("Click"));
            }
    }

    // A driver that never gets its dialog through: the dialog's loop still ends, and says which.
    void stepperClosesADialogThatStaysOpen()
    {
        // Its tick does nothing, so the dialog never moves on and only the stepper's time limit
        // can end exec().
        class Idle : public tvc::test::DialogStepper {
            void tick() override {}
        } stepper;
        // A short limit for this test. Once it has passed, the stepper rejects the dialog and
        // records in stuck the dialog's class, the stage reached and the label's text, so a hang
        // turns into a readable failure.
        stepper.stuckAfterMs = 300;
        QDialog dialog;
        new QLabel(QStringLiteral("Loading pages"), &dialog);
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY2(stepper.stuck.startsWith(QStringLiteral("QDialog at stage 0: Loading pages")),
                 qPrintable(stepper.stuck));
    }
};

TVC_TEST_MAIN(tst_live_info_base)

#include "tst_live_info_base.moc"
