// The installer's window and widgets: folder checks, message box roles, the frame loader, a
// close during a run, and Start after a real install.
#include "AnimationLabel.h"
#include "CommonFunctions.h"
#include "NoFrameMessageBox.h"
#include "SetupCore.h"
#include "SetupMain.h"
#include "SetupTestProcesses.h"
#include "TestEnvironment.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Answers each box that opens with the button of the role and keeps its texts.
class BoxAnswerer : public QObject {
public:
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
                if (button->property("role").toInt() == m_role) {
                    button->click();
                    return;
                }
            }
            box->reject();
        });
        m_timer.start(20);
    }
    QStringList texts;

private:
    int m_role;
    QTimer m_timer;
};

void writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace

class TstSetupWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { limitProcessesToTestHome(); }
    void pathChecks_data();
    void pathChecks();
    void boxRoles();
    void framesLoadAndStop();
    void destroyedWhileLoading();
    void closeIgnoredDuringRun();
};

void TstSetupWindow::pathChecks_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<qint64>("freeMiB");
    QTest::addColumn<QString>("alert");
    QTest::newRow("159 characters") << 159 << "" << qint64(5000) << "";
    QTest::newRow("160 characters") << 160 << "" << qint64(5000) << "path is too long";
    QTest::newRow("semicolon") << 0 << "a;b" << qint64(5000) << "path is invalid";
    QTest::newRow("missing parent") << 0 << "missing/deeper" << qint64(5000) << "path is invalid";
    QTest::newRow("600 MiB") << 0 << "" << qint64(600) << "There is no enough space to install Talvo Cast.";
    QTest::newRow("601 MiB") << 0 << "" << qint64(601) << "";
}

void TstSetupWindow::pathChecks()
{
    QFETCH(int, length);
    QFETCH(QString, extra);
    QFETCH(qint64, freeMiB);
    QFETCH(QString, alert);
    QTemporaryDir dir;
    QString parent = dir.path();
    if (length > 0) {
        // The install path is <parent>/TalvoCast: pad the parent to reach the length.
        const int pad = length - int(parent.size()) - int(QStringLiteral("/TalvoCast").size()) - 1;
        QVERIFY(pad > 0);
        parent += QLatin1Char('/') + QString(pad, QLatin1Char('p'));
        QVERIFY(QDir().mkpath(parent));
    }
    if (!extra.isEmpty()) {
        parent += QLatin1Char('/') + extra;
        if (!extra.contains(QLatin1Char('/')))
            QVERIFY(QDir().mkpath(parent));
    }
    CommonFunctions::setFreeBytesSeam([freeMiB](const QString &) { return freeMiB << 20; });
    SetupMain window;
    window.setMode(0);
    window.setInstallPath(parent);
    if (length > 0)
        QCOMPARE(int(QDir::cleanPath(window.getInstallDir()).size()), length);
    BoxAnswerer answerer(SetupCore::AnswerYes);
    QCOMPARE(window.checkPath(), alert.isEmpty());
    CommonFunctions::setFreeBytesSeam({});
    if (alert.isEmpty())
        QVERIFY(answerer.texts.isEmpty());
    else
        QVERIFY2(answerer.texts.value(0).contains(alert), qPrintable(answerer.texts.value(0)));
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
    QTimer::singleShot(0, buttons.at(1), &QPushButton::click);
    QCOMPARE(box.exec(), 6);
    QTimer::singleShot(0, &box, [&box] { QTest::keyClick(&box, Qt::Key_Escape); });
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
    label.setFinishedAction([&] { ++actions; });
    label.play(":/Images/Resources/skin/complete_loop/apngframe", 50, true);
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(label.frameCount(), 80);
    QTRY_COMPARE(actions, 1);
    QVERIFY(!label.pixmap(Qt::ReturnByValue).isNull());

    // Stopped while loading: no end report, the frames so far are kept.
    QSignalSpy first(&label, &AnimationLabel::firstLoaded);
    label.play(":/Images/Resources/skin/install_loop/apngframe", 50, true);
    QVERIFY(first.wait());
    label.stop();
    // A new series starts after the stopped one has let go; it is the positive control.
    label.play(":/Images/Resources/skin/complete_loop/apngframe", 50, true);
    QTRY_COMPARE(finished.count(), 3);
    QCOMPARE(label.frameCount(), 80);
}

void TstSetupWindow::destroyedWhileLoading()
{
    for (int i = 0; i < 5; ++i) {
        auto *label = new AnimationLabel;
        QSignalSpy first(label, &AnimationLabel::firstLoaded);
        label->play(":/Images/Resources/skin/install_loop/apngframe", 50, true);
        if (i % 2)
            QVERIFY(first.wait());
        delete label;
    }
    QCoreApplication::processEvents();
}

void TstSetupWindow::closeIgnoredDuringRun()
{
    QTemporaryDir payload;
    QTemporaryDir program;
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
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *install = window.findChild<QPushButton *>("InstallBtn");
    auto *start = window.findChild<QPushButton *>("StartButton");
    QVERIFY(install && start);
    QSignalSpy progress(window.core(), &SetupRunner::progressChanged);
    install->click();
    QVERIFY(progress.wait(30000));
    // While steps run, a close request is ignored.
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(start->isVisible(), 60000);
    QCOMPARE(window.exitCode(), 0);
    QCOMPARE(window.core()->progressValue(), 256);

    // Start runs the launcher with no arguments and closes the window.
    const QString launched = tvc::test::TestEnvironment::root() + "/home/launched";
    start->click();
    QTRY_VERIFY(!window.isVisible());
    const auto argumentCount = [&launched] {
        QFile file(launched);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    };
    QTRY_COMPARE(argumentCount(), QByteArray("0"));
}

TVC_TEST_MAIN(TstSetupWindow)
#include "tst_setup_window.moc"
