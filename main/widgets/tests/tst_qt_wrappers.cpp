/*
 * Checks the blocking-call helper, the modal message and error boxes, the tests for the end of an
 * edit, recursive layout deletion and two proxy styles. A modal box keeps its caller inside a
 * nested event loop, so a polling timer has to be started before the call to find the active modal
 * dialog, read it and click a button. Blocking calls are checked the same way, with a one-shot
 * timer that fires while the call waits. The blocking counter and the message switch outlast a
 * single test, so the tests that use them expect the counter back at 0 and turn the switch off
 * again.
 */
#include "TestEnvironment.h"

#include "LogCapture.h"
#include "SliderAbsoluteSetStyle.h"
#include "TVCAddSourceMenuStyle.h"
#include "TVCErrorBox.h"
#include "TVCMessageBox.h"
#include "qt-wrappers.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <memory>

namespace {

// Clicks the button with this text in the next modal dialog once it shows.
void clickWhenShown(const QString &text)
{
    // Lives on the heap because this function returns before the dialog opens; the callback frees
    // the timer after it has found its button.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            // The text must match exactly, so a label with a mnemonic ampersand would not be
            // found.
            if (button->text() == text && button->isVisible()) {
                // Stopped before the click, so that code run by the click cannot tick it again.
                // deleteLater is needed because the timer is still emitting the signal that called
                // this lambda.
                timer->deleteLater();
                timer->stop();
                button->click();
                return;
            }
        }
    });
    timer->start(10);
}

} // namespace

class TestQtWrappers : public QObject {
    Q_OBJECT

private slots:
    void executeBlockingEndsWhenTheCallableFinishesFirst()
    {
        // Atomic because the callable runs on another thread while this one processes events.
        std::atomic<bool> ran{false};
        int countInside = -1;
        ExecuteBlocking([&] { ran = true; }, QString(), QString());
        QVERIFY(ran);
        QCOMPARE(GetBlockingCallCount(), 0);

        // The counter is above zero while a call waits, also for a nested call.
        QTimer::singleShot(0, [&] { countInside = GetBlockingCallCount(); });
        // The sleep leaves time for the zero-delay timer to fire during the call. It can do so
        // only if the waiting side runs an event loop, and it then reads a count of 1.
        ExecuteBlocking([] { QThread::msleep(200); }, QString(), QString());
        QCOMPARE(countInside, 1);
        QCOMPARE(GetBlockingCallCount(), 0);
    }

    void executeBlockingWithTheMessage()
    {
        SetBlockingMessageEnabled(true);
        bool sawMessage = false;
        // The callable spins until the timer has looked for the dialog, so the call cannot end
        // before the message was sampled.
        std::atomic<bool> release{false};
        QTimer::singleShot(0, [&] {
            sawMessage = QApplication::activeModalWidget() != nullptr;
            release = true;
        });
        ExecuteBlocking([&] { while (!release) QThread::msleep(5); }, "Title", "Working");
        // Reset before the checks, because a failing QVERIFY returns at once and would leave the
        // message on for later tests.
        SetBlockingMessageEnabled(false);
        QVERIFY(sawMessage);
        QCOMPARE(GetBlockingCallCount(), 0);
        // Retries for a while, as the dialog may close shortly after the call has returned.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void editEndTests_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<bool>("escape");
        // Return, Enter, Tab and Backtab end an edit on release, so their press must not count;
        // otherwise one keystroke would finish it twice.
        QTest::newRow("Return press") << int(QEvent::KeyPress) << int(Qt::Key_Return) << false << false;
        QTest::newRow("Return release") << int(QEvent::KeyRelease) << int(Qt::Key_Return) << true << false;
        QTest::newRow("Enter release") << int(QEvent::KeyRelease) << int(Qt::Key_Enter) << true << false;
        QTest::newRow("Tab release") << int(QEvent::KeyRelease) << int(Qt::Key_Tab) << true << false;
        QTest::newRow("Backtab release") << int(QEvent::KeyRelease) << int(Qt::Key_Backtab) << true << false;
        QTest::newRow("A release") << int(QEvent::KeyRelease) << int(Qt::Key_A) << false << false;
        // Escape works the other way round: its press counts and its release does not.
        QTest::newRow("Escape press") << int(QEvent::KeyPress) << int(Qt::Key_Escape) << false << true;
        QTest::newRow("Escape release") << int(QEvent::KeyRelease) << int(Qt::Key_Escape) << false << false;
        // Focus events have no key, so the 0 is just a filler that the test does not use for them.
        QTest::newRow("focus out") << int(QEvent::FocusOut) << 0 << true << false;
        QTest::newRow("focus in") << int(QEvent::FocusIn) << 0 << false << false;
    }

    void editEndTests()
    {
        QFETCH(int, type);
        QFETCH(int, key);
        QFETCH(bool, finished);
        QFETCH(bool, escape);
        std::unique_ptr<QEvent> event;
        // The object must have the class that fits its type, since code that sees a key type may
        // cast to QKeyEvent to read the key.
        if (type == QEvent::FocusOut || type == QEvent::FocusIn)
            event = std::make_unique<QFocusEvent>(QEvent::Type(type));
        else
            event = std::make_unique<QKeyEvent>(QEvent::Type(type), key, Qt::NoModifier);
        QCOMPARE(IsEditingFinishedEvent(event.get()), finished);
        QCOMPARE(IsEscapeKeyPress(event.get()), escape);
    }

    void deleteLayoutDeletesNestedWidgets()
    {
        QWidget host;
        auto *outer = new QVBoxLayout(&host);
        QPointer<QLabel> top = new QLabel("top");
        outer->addWidget(top);
        auto *inner = new QHBoxLayout;
        QPointer<QLabel> left = new QLabel("left");
        QPointer<QLabel> right = new QLabel("right");
        inner->addWidget(left);
        // The spacer is a layout item with neither widget nor layout, so the deletion has to cope
        // with such items between the labels.
        inner->addSpacing(4);
        inner->addWidget(right);
        outer->addLayout(inner);
        QPointer<QLayout> outerGuard = outer;

        DeleteLayout(outer);
        // Checked with no event loop in between, so the widgets and the layout must be deleted
        // directly and not through deleteLater.
        QVERIFY(!top && !left && !right && !outerGuard);
        // The host must be free of its layout, because QWidget refuses a new one while it still
        // has an old one.
        QCOMPARE(host.layout(), nullptr);
        DeleteLayout(nullptr);
    }

    void proxyStyles()
    {
        SliderAbsoluteSetStyle slider(QStyleFactory::create("Fusion"));
        // The hint is a mask of mouse buttons: left (1) plus middle (4) gives 5.
        QCOMPARE(slider.styleHint(QStyle::SH_Slider_AbsoluteSetButtons), 5);
        QStyle *fusion = QStyleFactory::create("Fusion");
        // Another hint must pass through to the base style unchanged.
        QCOMPARE(slider.styleHint(QStyle::SH_Slider_PageSetButtons),
                 fusion->styleHint(QStyle::SH_Slider_PageSetButtons));

        TVCAddSourceMenuStyle menu(1.75, fusion);
        // 30 times 1.75 is 52.5, and the fraction is dropped; rounding would give 53. A factor of
        // 1.0 leaves 30.
        QCOMPARE(menu.pixelMetric(QStyle::PM_SmallIconSize), 52);
        QCOMPARE(TVCAddSourceMenuStyle(1.0).pixelMetric(QStyle::PM_SmallIconSize), 30);
        // The proxies own their base styles; this one is the test's own.
        const std::unique_ptr<QStyle> reference(QStyleFactory::create("Fusion"));
        QCOMPARE(menu.pixelMetric(QStyle::PM_ButtonMargin), reference->pixelMetric(QStyle::PM_ButtonMargin));
    }

    void questionReturnsThePressedButton_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("expected");
        QTest::newRow("Yes") << "Yes" << int(QDialogButtonBox::Yes);
        QTest::newRow("No") << "No" << int(QDialogButtonBox::No);
    }

    void questionReturnsThePressedButton()
    {
        QFETCH(QString, press);
        QFETCH(int, expected);
        // Armed first, because question() does not return until a button has been pressed.
        clickWhenShown(press);
        QCOMPARE(int(TVCMessageBox::question(nullptr, "Remove", "Remove it?")), expected);
    }

    // Each alert shows its title and text with the buttons it offers, closes on the one clicked
    // and ends with that button's answer: the call returns, no modal box is left, and a question
    // returns the button clicked.
    void messageBoxesCloseWithOk_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("click");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("answer");
        const QStringList ok{"OK"};
        // In alphabetical order, since the button texts found in the dialog are sorted before they
        // are compared.
        const QStringList yesNo{"No", "Yes"};
        QTest::newRow("warning") << "warning" << "OK" << ok << int(QDialogButtonBox::Ok);
        QTest::newRow("critical") << "critical" << "OK" << ok << int(QDialogButtonBox::Ok);
        QTest::newRow("information") << "information" << "OK" << ok << int(QDialogButtonBox::Ok);
        QTest::newRow("question yes") << "question" << "Yes" << yesNo << int(QDialogButtonBox::Yes);
        QTest::newRow("question no") << "question" << "No" << yesNo << int(QDialogButtonBox::No);
    }
    void messageBoxesCloseWithOk()
    {
        QFETCH(QString, kind);
        QFETCH(QString, click);
        QFETCH(QStringList, buttons);
        QFETCH(int, answer);
        QString title;
        QStringList texts;
        QStringList shownButtons;
        bool richText = false;
        bool clicked = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // After the click the dialog may still be active for a tick, and the flag keeps its
            // texts and buttons from being collected twice.
            if (clicked || !dialog || !dialog->isVisible())
                return;
            title = dialog->windowTitle();
            for (QLabel *label : dialog->findChildren<QLabel *>()) {
                // Hidden and empty labels are skipped, so the texts hold what a user can read.
                if (label->isVisible() && !label->text().isEmpty()) {
                    texts << label->text();
                    richText = richText || label->textFormat() == Qt::RichText;
                }
            }
            QAbstractButton *chosen = nullptr;
            for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
                if (!button->isVisible())
                    continue;
                shownButtons << button->text();
                if (button->text() == click)
                    chosen = button;
            }
            if (chosen) {
                // Set before the click, which may close the box and run further events.
                clicked = true;
                chosen->click();
            }
        });
        watch.start(10);
        // Only question() hands back a value, so for the other kinds this stays NoButton and the
        // answer column is not compared.
        int returned = QDialogButtonBox::NoButton;
        if (kind == "warning")
            TVCMessageBox::warning(nullptr, "Warning", "<b>bold</b>", true);
        else if (kind == "critical")
            TVCMessageBox::critical(nullptr, "Critical", "text");
        else if (kind == "information")
            TVCMessageBox::information(nullptr, "Info", "text");
        else
            returned = TVCMessageBox::question(nullptr, "Question", "text");
        watch.stop();
        QVERIFY(clicked);
        QVERIFY(!QApplication::activeModalWidget());
        const QString expectedTitle = kind == "warning" ? "Warning"
            : kind == "critical"                        ? "Critical"
            : kind == "information"                     ? "Info"
                                                        : "Question";
        // The title may appear in the window's title bar or in a label of the box, so either place
        // will do.
        QVERIFY2(title == expectedTitle || texts.contains(expectedTitle), qPrintable(title + " | " + texts.join(" | ")));
        QVERIFY2(texts.contains(kind == "warning" ? "<b>bold</b>" : "text"), qPrintable(texts.join(" | ")));
        // Only the warning passes true as its last argument. Its label must be in rich text mode
        // and still hold the tags, while the other boxes must not switch to that mode.
        QCOMPARE(richText, kind == "warning");
        shownButtons.sort();
        QCOMPARE(shownButtons, buttons);
        if (kind == "question")
            QCOMPARE(returned, answer);
    }

    void errorBoxCutsAt4095Characters()
    {
        // Created before the boxes, so that it is in place when they log.
        tvc::test::LogCapture log;
        const std::string longText(5000, 'x');
        // Serves the first box alone. The timed one gets no click, so the test would hang there if
        // it did not close by itself.
        clickWhenShown("OK");
        TVCErrorBox(nullptr, "%s", longText.c_str());
        // The timed form closes by itself.
        TVCErrorBox(nullptr, 10, "short %d", 7);
        const QStringList lines = log.messages("main/widgets");
        // A wrong count ends the test here, before the indexes below could run past the list.
        QCOMPARE(lines.size(), 2);
        // The limit applies to the formatted message: of 5000 characters 4095 remain, and the log
        // prefix comes on top of them.
        QCOMPARE(lines[0], QStringLiteral("[TVCErrorBox] ") + QString(4095, 'x'));
        QCOMPARE(lines[1], QStringLiteral("[TVCErrorBox] short 7"));
    }
};

TVC_TEST_MAIN(TestQtWrappers)
#include "tst_qt_wrappers.moc"
