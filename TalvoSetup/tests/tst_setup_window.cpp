// The installer's window and widgets: folder checks, message box roles, the frame loader, a
// close during a run, and Start after a real install.
#include "AnimationLabel.h"
#include "CommonFunctions.h"
#include "NoFrameMessageBox.h"
#include "SetupCore.h"
#include "SetupMain.h"
#include "ComplexComboboxFrame.h"
#include "SetupTestProcesses.h"
#include "SetupTestTranslations.h"
#include "TestEnvironment.h"
#include "TestWindowWait.h"

#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Answers each box that opens with the button of the role and keeps its texts.
class BoxAnswerer : public QObject {
public:
    // Looks for an open box every 20 ms. The caller is blocked in the box's exec() at that time,
    // but exec() runs an event loop in which this timer still fires. For that reason the object
    // has to exist before the call that may open a box.
    explicit BoxAnswerer(int role) : m_role(role)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<NoFrameMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            QString text;
            for (QLabel *label : box->findChildren<QLabel *>())
                text += label->text() + QLatin1Char('\n');
            texts << text;
            for (QPushButton *button : box->findChildren<QPushButton *>()) {
                // NoFrameMessageBox keeps the role given to addButton in a dynamic property of the
                // button.
                if (button->property("role").toInt() == m_role) {
                    button->click();
                    return;
                }
            }
            // No button has the role: the box is closed anyway, or the test would hang in exec().
            box->reject();
        });
        m_timer.start(20);
    }
    QStringList texts;

private:
    int m_role;
    QTimer m_timer;
};

} // namespace

// Drives the real window and widgets as a user would, with clicks, keys and mouse events, and
// waits for the visible result. SetupMain is the entry: it checks the install path, hands the run
// to its SetupCore and switches the texts when the language changes. Settings that reach beyond
// one test, such as the free space function and XDG_DATA_HOME, are put back by the test that
// changed them, before its final checks.
class TstSetupWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { limitProcessesToTestHome(); }
    void pathChecks_data();
    void pathChecks();
    void defaultFolderOfANewAccount();
    void boxRoles();
    void framesLoadAndStop();
    void destroyedWhileLoading();
    void closeIgnoredDuringRun();
    void languageSwitch();
    void selectorStates();
    void draggedWindowStaysOnScreen();
};

void TstSetupWindow::pathChecks_data()
{
    // The length of the whole install path; 0 leaves the temporary folder as it is.
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<qint64>("freeMiB");
    QTest::addColumn<QString>("alert");
    // The payload's unpacked size in MiB; 0: none beside the installer (the rule of old, 600 MiB).
    QTest::addColumn<int>("payloadMiB");
    const QString space = "There is no enough space to install Talvo Cast.";
    QTest::newRow("159 characters") << 159 << "" << qint64(5000) << "" << 0;
    QTest::newRow("160 characters") << 160 << "" << qint64(5000) << "path is too long" << 0;
    // This folder is created, so only the semicolon can be the reason for the refusal.
    QTest::newRow("semicolon") << 0 << "a;b" << qint64(5000) << "path is invalid" << 0;
    // Two levels are missing here, and neither is created.
    QTest::newRow("missing parent") << 0 << "missing/deeper" << qint64(5000) << "path is invalid" << 0;
    // The limit itself is refused: 600 MiB free is too little, 601 is enough.
    QTest::newRow("600 MiB") << 0 << "" << qint64(600) << space << 0;
    QTest::newRow("601 MiB") << 0 << "" << qint64(601) << "" << 0;
    // A package's own size decides: 4 MiB unpacked needs 4 + 0.4 + 16 MiB.
    QTest::newRow("small package, 40 MiB free") << 0 << "" << qint64(40) << "" << 4;
    // 4 + 0.4 + 16 is 20.4 MiB, so 20 is just too little.
    QTest::newRow("small package, 20 MiB free") << 0 << "" << qint64(20) << space << 4;
}

void TstSetupWindow::pathChecks()
{
    QFETCH(int, length);
    QFETCH(QString, extra);
    QFETCH(qint64, freeMiB);
    QFETCH(QString, alert);
    QFETCH(int, payloadMiB);
    QTemporaryDir dir;
    QTemporaryDir payload;
    if (payloadMiB > 0) {
        QTemporaryDir program;
        QFile big(program.filePath("TalvoCast"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // The shift turns MiB into bytes: 4 << 20 is 4194304. The file holds only zeros and packs
        // to almost nothing, so the row passes or fails by the unpacked size and not by that of
        // the archive.
        QVERIFY(big.resize(qint64(payloadMiB) << 20));
        big.close();
        QProcess zip;
        // Packing "." from inside the folder keeps the temporary path out of the names in the
        // archive.
        zip.setWorkingDirectory(program.path());
        zip.start("7z", {"a", "-bd", payload.filePath("app.7z"), "."});
        QVERIFY(zip.waitForFinished(60000) && zip.exitCode() == 0);
    }
    QString parent = dir.path();
    if (length > 0) {
        // The install path is <parent>/TalvoCast: pad the parent to reach the length.
        const int pad = length - int(parent.size()) - int(QStringLiteral("/TalvoCast").size()) - 1;
        // Fails if the temporary folder's own path already leaves no room for padding.
        QVERIFY(pad > 0);
        parent += QLatin1Char('/') + QString(pad, QLatin1Char('p'));
        QVERIFY(QDir().mkpath(parent));
    }
    if (!extra.isEmpty()) {
        parent += QLatin1Char('/') + extra;
        // Only a single name is created; "missing/deeper" has to stay missing.
        if (!extra.contains(QLatin1Char('/')))
            QVERIFY(QDir().mkpath(parent));
    }
    // Replaces the real query for free space, so the rows do not depend on the disk of the
    // machine.
    CommonFunctions::setFreeBytesSeam([freeMiB](const QString &) { return freeMiB << 20; });
    SetupMain window;
    window.core()->setPayloadDir(payload.path());
    window.setMode(0);
    window.setInstallPath(parent);
    // getInstallDir ends in a slash, which cleanPath removes: the limit is counted without it.
    if (length > 0)
        QCOMPARE(int(QDir::cleanPath(window.getInstallDir()).size()), length);
    BoxAnswerer answerer(SetupCore::AnswerYes);
    QCOMPARE(window.checkPath(), alert.isEmpty());
    // Taken back before the checks below, which leave the function on failure and would pass the
    // made-up number on to later tests.
    CommonFunctions::setFreeBytesSeam({});
    // An accepted path must not open a box at all.
    if (alert.isEmpty())
        QVERIFY(answerer.texts.isEmpty());
    else
        QVERIFY2(answerer.texts.value(0).contains(alert), qPrintable(answerer.texts.value(0)));
    // An update closed after this tells the studio why.
    if (alert == QLatin1String("There is no enough space to install Talvo Cast."))
        QVERIFY2(window.core()->endReason().startsWith(QStringLiteral("there is not enough space: %1 MB are free").arg(freeMiB)),
                 qPrintable(window.core()->endReason()));
}

void TstSetupWindow::defaultFolderOfANewAccount()
{
    // No data folder yet: the default place passes and the folder is made.
    QTemporaryDir root;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // Three levels that do not exist yet. In the default place they are made, while a missing
    // parent chosen by the user is refused in pathChecks.
    const QString dataHome = root.filePath("new/.local/share");
    qputenv("XDG_DATA_HOME", dataHome.toUtf8());
    CommonFunctions::setFreeBytesSeam([](const QString &) { return qint64(5000) << 20; });
    SetupMain window;
    window.setMode(0);
    QCOMPARE(window.getInstallDir(), dataHome + "/TalvoCast/");
    BoxAnswerer answerer(SetupCore::AnswerYes);
    const bool passed = window.checkPath();
    // Restored before the checks, so that a failure does not leave later tests with a folder that
    // is gone.
    qputenv("XDG_DATA_HOME", saved);
    CommonFunctions::setFreeBytesSeam({});
    QVERIFY2(passed, qPrintable(answerer.texts.join('|')));
    QVERIFY(QFileInfo(dataHome).isDir());
    // The check makes only the parent; the program's own folder is not created by it.
    QVERIFY(!QFileInfo::exists(dataHome + "/TalvoCast"));
}

void TstSetupWindow::boxRoles()
{
    NoFrameMessageBox box;
    box.setTitle("Question");
    box.addButton("Yes", 5);
    box.addButton("No", 6);
    box.setText("Go on?");
    const auto buttons = box.findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 2);
    // Queued before exec() because exec() blocks; the click is then delivered by the box's own
    // event loop. The second button is "No" with role 6, and exec() returns that role.
    QTimer::singleShot(0, buttons.at(1), &QPushButton::click);
    QCOMPARE(box.exec(), 6);
    QTimer::singleShot(0, &box, [&box] { QTest::keyClick(&box, Qt::Key_Escape); });
    // Escape returns 0, which is neither of the two roles, so a caller can tell it from an answer.
    // The same box can be run again after it was closed.
    QCOMPARE(box.exec(), 0);
}

void TstSetupWindow::framesLoadAndStop()
{
    // An empty series reports its end at once.
    AnimationLabel label;
    QSignalSpy finished(&label, &AnimationLabel::loadFinished);
    label.play(":/no/such/apngframe", 50, true);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(label.frameCount(), 0);

    // The real series: every frame, the completion action once per load.
    int actions = 0;
    // Set only after the empty series, so the count starts with the first real load.
    label.setFinishedAction([&] { ++actions; });
    label.play(":/Images/Resources/skin/complete_loop/apngframe", 50, true);
    // The spy lives through the whole test and its count goes on: 1 after the empty series, 2
    // here.
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(label.frameCount(), 80);
    QTRY_COMPARE(actions, 1);
    QVERIFY(!label.pixmap(Qt::ReturnByValue).isNull());

    // Stopped while loading: no end report, the frames so far are kept.
    QSignalSpy first(&label, &AnimationLabel::firstLoaded);
    label.play(":/Images/Resources/skin/install_loop/apngframe", 50, true);
    // The signal may have come already, and wait() returns only for a new one, so the count is
    // looked at first.
    QVERIFY(first.count() || first.wait(60000));
    label.stop();
    // A new series starts after the stopped one has let go; it is the positive control.
    label.play(":/Images/Resources/skin/complete_loop/apngframe", 50, true);
    // The count is 3 and not 4: the stopped series reported no end.
    QTRY_COMPARE(finished.count(), 3);
    // Exactly the 80 frames of this series, with none left over from the stopped one.
    QCOMPARE(label.frameCount(), 80);
}

void TstSetupWindow::destroyedWhileLoading()
{
    // Rounds 0, 2 and 4 delete the label right after play(); rounds 1 and 3 wait until the first
    // frame has arrived. Loading is thus cut off both at its start and in the middle.
    for (int i = 0; i < 5; ++i) {
        auto *label = new AnimationLabel;
        QSignalSpy first(label, &AnimationLabel::firstLoaded);
        label->play(":/Images/Resources/skin/install_loop/apngframe", 50, true);
        if (i % 2)
            QVERIFY(first.count() || first.wait(60000));
        delete label;
    }
    // Runs what the loading may still have queued, now that the labels are gone.
    QCoreApplication::processEvents();
}

void TstSetupWindow::closeIgnoredDuringRun()
{
    QTemporaryDir payload;
    QTemporaryDir program;
    writeScript(payload.filePath("TalvoCast_Uninstall"), "exit 0");
    // Writes the number of its arguments to a file, the only trace by which the test can see how
    // it was started.
    writeScript(program.filePath("TALVOSetupLauncher"), "echo \"$#\" > \"$HOME/launched\"");
    writeScript(program.filePath("TalvoCast"), "sleep 100");
    QProcess zip;
    zip.setWorkingDirectory(program.path());
    zip.start("7z", {"a", "-bd", payload.filePath("app.7z"), "."});
    QVERIFY(zip.waitForFinished(60000) && zip.exitCode() == 0);

    SetupMain window;
    window.core()->setPayloadDir(payload.path());
    window.setMode(0);
    window.show();
    QVERIFY(tvc::test::waitForWindowExposed(&window));
    auto *install = window.findChild<QPushButton *>("InstallBtn");
    auto *start = window.findChild<QPushButton *>("StartButton");
    QVERIFY(install && start);
    // Made before the click so that the first report is not missed. Waiting for it makes sure that
    // steps are running when the window is asked to close.
    QSignalSpy progress(window.core(), &SetupRunner::progressChanged);
    install->click();
    QVERIFY(progress.wait(30000));
    // While steps run, a close request is ignored.
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    // The Start button appears only when the install is done, so it serves as the sign of the end.
    QTRY_VERIFY_WITH_TIMEOUT(start->isVisible(), 60000);
    QCOMPARE(window.exitCode(), 0);
    QCOMPARE(window.core()->progressValue(), 256);

    // Start runs the launcher with no arguments and closes the window.
    const QString launched = tvc::test::TestEnvironment::root() + "/home/launched";
    start->click();
    QTRY_VERIFY(!window.isVisible());
    // Returns an empty value until the file is there, so the comparison below goes on retrying.
    // Trimming drops the newline that echo adds.
    const auto argumentCount = [&launched] {
        QFile file(launched);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    };
    QTRY_COMPARE(argumentCount(), QByteArray("0"));
}

namespace {

// Picks the entry of the language menu as a user would, once it is open, and keeps what it offered.
struct MenuChooser {
    // Entries are appended and never cleared, so one chooser serves one opening of the menu.
    QStringList offered;
    QString checked;
    bool done = false;
    // Call this before the click that opens the menu: the click may not return while the menu is
    // open, and the timer then fires inside the menu's event loop. The object has to live until
    // done is set, because the timers refer to it.
    void choose(const QString &entry)
    {
        QTimer::singleShot(0, [this, entry] { pick(entry); });
    }

private:
    void pick(const QString &entry)
    {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            // The menu is not open yet: look again in 10 ms.
            QTimer::singleShot(10, [this, entry] { pick(entry); });
            return;
        }
        for (QAction *action : menu->actions()) {
            offered << action->text();
            if (action->isChecked())
                checked = action->text();
            // Only marks the entry; the Return key below triggers it, as it would for a user.
            if (action->text() == entry)
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
        done = true;
    }
};

} // namespace

void TstSetupWindow::languageSwitch()
{
    // English leaves "Start" untranslated: after a switch back it must not read in Korean.
    QTemporaryDir folder;
    writeTranslation(folder.path(), "ko_KR", "SetupMain", {{"Install", QStringLiteral("설치")}, {"Start", QStringLiteral("시작")}});
    // "Start" is left out here, so the window has to fall back to the source text.
    writeTranslation(folder.path(), "en_US", "SetupMain", {{"Install", "Install"}});
    SetupMain window;
    window.setTranslators(SetupLanguages::loadTranslators(folder.path()));
    window.setMode(0);
    window.show();
    QVERIFY(tvc::test::waitForWindowExposed(&window));
    auto *selector = window.findChild<ComplexComboboxFrame *>("LanguageComplex");
    auto *install = window.findChild<QPushButton *>("InstallBtn");
    auto *start = window.findChild<QPushButton *>("StartButton");
    QVERIFY(selector && install && start);
    QCOMPARE(window.currentLanguage(), QString("English"));
    QCOMPARE(selector->text(), QString("English"));

    const struct {
        QString choice;
        QString installText;
        QString startText;
        int lcid;
    } steps[] = {
        {QStringLiteral("한국어"), QStringLiteral("설치"), QStringLiteral("시작"), 1042},
        {QStringLiteral("English"), "Install", "Start", 1033},
        // The checked entry again: nothing changes.
        {QStringLiteral("English"), "Install", "Start", 1033},
    };
    for (const auto &step : steps) {
        MenuChooser chooser;
        // Taken before the click: while the menu is open, the checked entry is still the language
        // in use until then.
        const QString before = window.currentLanguage();
        chooser.choose(step.choice);
        QTest::mouseClick(selector->findChild<QPushButton *>("TextBtn"), Qt::LeftButton);
        QTRY_VERIFY(chooser.done);
        QTRY_COMPARE(window.currentLanguage(), step.choice);
        // Only languages with a loaded file are offered; there is no Japanese file in this folder.
        QCOMPARE(chooser.offered, (QStringList{"English", QStringLiteral("한국어")}));
        QCOMPARE(chooser.checked, before);
        QCOMPARE(install->text(), step.installText);
        QCOMPARE(start->text(), step.startText);
        QCOMPARE(selector->text(), step.choice);
        QCOMPARE(window.core()->languageLcid(), step.lcid);
        // The selector must leave its pressed look once the menu is closed, and the next round
        // starts from there.
        QTRY_COMPARE(selector->state(), QString("normal"));
    }
}

void TstSetupWindow::selectorStates()
{
    ComplexComboboxFrame frame;
    frame.show();
    QVERIFY(tvc::test::waitForWindowExposed(&frame));
    auto *text = frame.findChild<QPushButton *>("TextBtn");
    QSignalSpy pressed(&frame, &ComplexComboboxFrame::buttonPressed);
    // Sends events straight to the inner button, so the result does not depend on where the real
    // pointer is. The frame has to notice them, although they are not addressed to it.
    const auto send = [text](QEvent::Type type) {
        if (type == QEvent::HoverEnter || type == QEvent::HoverLeave) {
            // Hover events need their own class, with the new position inside the button and the
            // old one outside it.
            QHoverEvent event(type, QPointF(2, 2), QPointF(-1, -1));
            QApplication::sendEvent(text, &event);
        } else {
            QMouseEvent event(type, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(text, &event);
        }
    };
    send(QEvent::HoverEnter);
    QCOMPARE(frame.state(), QString("hover"));
    // The icon button takes on the same state, so both parts of the selector look alike.
    QCOMPARE(frame.findChild<QPushButton *>("IconBtn")->property("state").toString(), QString("hover"));
    send(QEvent::MouseButtonPress);
    QCOMPARE(frame.state(), QString("pressed"));
    QCOMPARE(pressed.count(), 1);
    send(QEvent::MouseButtonRelease);
    // After a release the state is normal and not hover, though no leave event was sent.
    QCOMPARE(frame.state(), QString("normal"));

    frame.setEnabled(false);
    for (QEvent::Type type : {QEvent::HoverEnter, QEvent::MouseButtonPress})
        send(type);
    QCOMPARE(frame.state(), QString("normal"));
    // Still the one press from before: a disabled selector reports none.
    QCOMPARE(pressed.count(), 1);
}

void TstSetupWindow::draggedWindowStaysOnScreen()
{
    SetupMain window;
    window.setMode(0);
    window.show();
    QVERIFY(tvc::test::waitForWindowExposed(&window));
    // The window handle exists only after the window was shown.
    const QRect screen = window.windowHandle()->screen()->geometry();
    window.move(screen.topLeft() + QPoint(10, 10));
    QTRY_COMPARE(window.pos(), screen.topLeft() + QPoint(10, 10));
    // Plays a whole drag by the given distance, holding the window at a point near its top. The
    // positions are passed both within the window and on the screen, because a window that moves
    // along changes the relation between the two.
    const auto drag = [&window](const QPoint &by) {
        const QPoint from(300, 20);
        QMouseEvent press(QEvent::MouseButtonPress, from, window.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&window, &press);
        QMouseEvent move(QEvent::MouseMove, from + by, window.mapToGlobal(from + by), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&window, &move);
        // The window moved with the mouse, which is over the same point of it again.
        QMouseEvent release(QEvent::MouseButtonRelease, from, window.mapToGlobal(from), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&window, &release);
    };
    // Within the screen the window follows the mouse.
    drag(QPoint(20, 30));
    // 10 + 20 and 10 + 30 from the screen's corner.
    QTRY_COMPARE(window.pos(), screen.topLeft() + QPoint(30, 40));
    // Its centre dragged off the screen: back to the screen's centre.
    drag(QPoint(screen.width(), screen.height()));
    // Two pixels are allowed because halving odd sizes rounds in both directions.
    QTRY_VERIFY((window.geometry().center() - screen.center()).manhattanLength() <= 2);
}

TVC_TEST_MAIN(TstSetupWindow)
#include "tst_setup_window.moc"
