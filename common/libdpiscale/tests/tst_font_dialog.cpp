/*
 * Checks a view that embeds Qt's font dialog as a child widget inside its own frame, both shown
 * directly and run through the blocking getFont and exec. Since a modal call does not return until
 * the dialog ends, each such test first queues a callback with onFontDialog; the callback runs
 * inside the modal loop, finds the view and clicks a button that ends it. The returned font and
 * status are checked afterwards.
 */
#include "TestMonitor.h"
#include "TestEnvironment.h"

#include "TVCComboBoxListView.h"
#include "TVCFontDialogView.h"

#include "Monitors.h"
#include "TestWindowWait.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Runs f on the font dialog view that the next modal loop shows.
void onFontDialog(const std::function<void(TVCFontDialogView *)> &f)
{
    // Has to be queued before the blocking call, whose event loop then fires the timer. f is
    // copied into the lambda because this function has returned by then. A failed QVERIFY leaves
    // only the lambda, so f never sees a null view.
    QTimer::singleShot(20, [f]() {
        auto *view = qobject_cast<TVCFontDialogView *>(QApplication::activeModalWidget());
        QVERIFY(view);
        f(view);
    });
}

QPushButton *innerButton(TVCFontDialogView *view, QDialogButtonBox::StandardButton which)
{
    // Searches from the inner dialog, so a button box of the surrounding frame cannot be found by
    // mistake.
    return view->fontDialog()->findChild<QDialogButtonBox *>()->button(which);
}

// A font the dialog can show exactly: a family of the database at a size of its list.
QFont chosenFont()
{
    QFont font(QFontDatabase().families().last());
    font.setPointSize(20);
    return font;
}

} // namespace

class TestFontDialog : public QObject {
    Q_OBJECT

private slots:
    void init() { tvc::test::useMonitorDpi(96); }
    void cleanup() { tvc::platform::setTestMonitors({}); }

    void innerDialogIsRestyledForTheTheme()
    {
        TVCFontDialogView view;
        QFontDialog *inner = view.fontDialog();
        QCOMPARE(inner->parentWidget(), view.content());
        // Qt::Widget as the window type means the dialog is an ordinary child instead of a window
        // of its own.
        QCOMPARE(inner->windowType(), Qt::Widget);
        QCOMPARE(inner->metaObject()->className(), "QFontDialog");
        QVERIFY(inner->testOption(QFontDialog::DontUseNativeDialog));

        QCOMPARE(innerButton(&view, QDialogButtonBox::Ok)->property("useFor").toString(), QString("Ok"));
        QCOMPARE(innerButton(&view, QDialogButtonBox::Cancel)->property("useFor").toString(), QString("Cancel"));
        const QList<QComboBox *> combos = inner->findChildren<QComboBox *>();
        QVERIFY(!combos.isEmpty());
        for (QComboBox *combo : combos) {
            QVERIFY(qobject_cast<TVCComboBoxListView *>(combo->view()));
            QVERIFY(!combo->view()->indexWidget(combo->model()->index(0, 0))); // rows came first
        }
        for (QVBoxLayout *layout : inner->findChildren<QVBoxLayout *>())
            QCOMPARE(layout->spacing(), 10);

        // The embedded dialog can never become a window of the platform.
        view.setOptions(QFontDialog::NoButtons);
        QVERIFY(view.testOption(QFontDialog::NoButtons));
        // The call before replaced the whole option set and this one clears the flag by name, yet
        // the flag has to stay on after both.
        view.setOption(QFontDialog::DontUseNativeDialog, false);
        QVERIFY(view.testOption(QFontDialog::DontUseNativeDialog));
    }

    void initialFont_data()
    {
        QTest::addColumn<bool>("withParent");
        QTest::addColumn<bool>("explicitFont");
        QTest::newRow("explicit font") << true << true;
        QTest::newRow("parent's font") << true << false;
        QTest::newRow("no parent") << false << false;
    }

    void initialFont()
    {
        QFETCH(bool, withParent);
        QFETCH(bool, explicitFont);
        QWidget parent;
        // First family at 19 points, against the last family at 20 in chosenFont, so the two
        // sources differ in size even where only one family is installed.
        QFont parentFont(QFontDatabase().families().first());
        parentFont.setPointSize(19);
        parent.setFont(parentFont);
        QWidget *p = withParent ? &parent : nullptr;

        std::unique_ptr<TVCFontDialogView> view;
        QFont expected;
        if (explicitFont) {
            expected = chosenFont();
            view.reset(new TVCFontDialogView(expected, p, TVCDpiHelper()));
        } else {
            expected = withParent ? parentFont : QFont();
            view.reset(new TVCFontDialogView(p));
        }
        // What Qt's dialog makes of the same initial font.
        QFontDialog plain(expected);
        // Compared with Qt's result rather than with expected, since the dialog need not settle on
        // exactly the font it was given.
        QCOMPARE(view->currentFont(), plain.currentFont());
    }

    void getFontAnswersTheButton_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Ok with a title") << int(QDialogButtonBox::Ok) << "Text font" << true;
        QTest::newRow("Cancel without a title") << int(QDialogButtonBox::Cancel) << "" << false;
    }

    void getFontAnswersTheButton()
    {
        QFETCH(int, button);
        QFETCH(QString, title);
        QFETCH(bool, accepted);
        const QFont initial = chosenFont();
        QFont chosen = initial;
        chosen.setPointSize(36);

        QString shownTitle;
        // The captured references stay valid because getFont blocks until the click ends the
        // dialog.
        onFontDialog([&](TVCFontDialogView *view) {
            shownTitle = view->windowTitle();
            view->setCurrentFont(chosen);
            innerButton(view, QDialogButtonBox::StandardButton(button))->click();
        });
        // Starts as the opposite of the expected answer, so the check passes only if getFont
        // writes to it.
        bool ok = !accepted;
        const QFont font = TVCFontDialogView::getFont(&ok, initial, nullptr, title);
        QCOMPARE(ok, accepted);
        QCOMPARE(shownTitle, title.isEmpty() ? QString("Dialog") : title);
        if (accepted) {
            QCOMPARE(font.pointSize(), 36);
            QCOMPARE(font.family(), initial.family());
        } else {
            // Cancel gives back the initial 20 point font although the dialog had been set to 36
            // points.
            QCOMPARE(font, initial);
        }
    }

    void withoutButtonsAnyEndingAccepts()
    {
        const QFont initial = chosenFont();
        onFontDialog([](TVCFontDialogView *view) {
            QFont bigger = view->currentFont();
            bigger.setPointSize(48);
            view->setCurrentFont(bigger);
            // With no Ok or Cancel, closing the frame counts as acceptance: ok turns true and the
            // 48 point font is returned.
            view->findChild<QToolButton *>("close")->click(); // the frame's own close button
        });
        bool ok = false;
        const QFont font = TVCFontDialogView::getFont(&ok, initial, nullptr, "Font",
                                                      QFontDialog::NoButtons);
        QVERIFY(ok);
        // The font on screen, not an empty selection.
        QCOMPARE(font.pointSize(), 48);
        QCOMPARE(font.family(), initial.family());
    }

    void okEndsTheViewAndItOpensAgain()
    {
        TVCFontDialogView view(chosenFont(), nullptr, TVCDpiHelper());
        QSignalSpy selected(&view, &TVCFontDialogView::fontSelected);
        // The same view runs twice. Ok hides the inner QDialog, so the second round passes only if
        // it is shown again, and the spy's count runs on from 1 to 2.
        for (int round = 0; round < 2; ++round) {
            onFontDialog([](TVCFontDialogView *v) {
                QVERIFY(v->fontDialog()->isVisible());
                innerButton(v, QDialogButtonBox::Ok)->click();
            });
            QCOMPARE(view.exec(), int(QDialog::Accepted));
            QVERIFY(!view.isVisible());
            QCOMPARE(selected.count(), round + 1);
            QCOMPARE(view.selectedFont(), view.currentFont());
        }
    }

    void initialSizeFollowsTheDpi_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("size");
        QTest::newRow("96 dpi") << 96 << QSize(630, 638);
        // The 96 dpi size times 1.5: 630 becomes 945 and 638 becomes 957.
        QTest::newRow("144 dpi") << 144 << QSize(945, 957);
    }

    void initialSizeFollowsTheDpi()
    {
        QFETCH(int, dpi);
        QFETCH(QSize, size);
        tvc::test::useMonitorDpi(dpi);
        TVCFontDialogView view;
        view.show();
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        QCOMPARE(view.size(), size);
        // At 144 dpi 478 becomes 717 and 425 becomes 637.5, which QSize rounds to 638.
        QCOMPARE(view.minimumSize(), QSize(478, 425) * (dpi / 96.0));
    }
};

TVC_TEST_MAIN(TestFontDialog)
#include "tst_font_dialog.moc"
