// The exit while the store waits for a main-window call that shows a question: once the exit has
// begun the running call answers "no" and the store goes on; the exit's wait for the store, run
// inside the question's own modal loop (as a signal's close does), rejects the question and
// returns; the store's thread has ended and the refused call had no effect.

#include "ChannelTestHelpers.h"
#include "TestEnvironment.h"
#include "app-state.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

using namespace channel_test;
using namespace ChannelData;

// The main window's record slots; the record check asks its question in a modal dialog.
class QuestionWindow : public QObject {
    Q_OBJECT

public:
    QStringList calls;
    int questionResult = -1;
    std::function<void()> whileAsked;

public slots:
    bool startRecordCheck()
    {
        calls << QStringLiteral("startRecordCheck");
        QDialog question;
        question.setWindowTitle(QStringLiteral("No Sources"));
        QTimer::singleShot(0, &question, [this]() {
            if (whileAsked)
                whileAsked();
        });
        questionResult = question.exec();
        return questionResult == QDialog::Accepted;
    }
    bool StartRecording()
    {
        calls << QStringLiteral("StartRecording");
        return true;
    }
    bool stopRecordCheck() { return true; }
    bool StopRecording() { return true; }
};

class ExitWithQuestionTest : public QObject {
    Q_OBJECT

    QuestionWindow window;

private slots:
    void initTestCase()
    {
        TVCChannelDataAPI::setMainWindowTarget(&window);
        store()->connectUIsignals();
        QVERIFY(settle());
    }

    // The exit has begun (the close sits in the question's loop and waits for a broadcast to end):
    // the running call answers "no" at once, and the store goes on while the question is open.
    void exitBegunRefusesTheRunningCall()
    {
        bool storeWentOn = false;
        window.whileAsked = [&]() {
            tvc_set_app_exiting(true);
            storeWentOn = tvc::test::waitFor([]() { return store()->currentRecordState() == RecordReady; }, 20000);
            tvc_set_app_exiting(false);
            if (QWidget *question = QApplication::activeModalWidget())
                qobject_cast<QDialog *>(question)->accept();
        };
        store()->setRecordState(CanRecord);
        QTRY_COMPARE_WITH_TIMEOUT(window.questionResult, int(QDialog::Accepted), 30000);
        QVERIFY(storeWentOn);
        QVERIFY(settle());
        // The late "yes" started nothing.
        QCOMPARE(window.calls, QStringList{QStringLiteral("startRecordCheck")});
        QCOMPARE(store()->currentRecordState(), RecordReady);
        window.calls.clear();
        window.questionResult = -1;
    }

    void exitInsideTheQuestionEnds()
    {
        bool exited = false;
        qint64 exitMs = -1;
        window.whileAsked = [&]() {
            QElapsedTimer took;
            took.start();
            store()->exitApi();
            exitMs = took.elapsed();
            exited = true;
        };
        store()->setRecordState(CanRecord);
        QTRY_VERIFY_WITH_TIMEOUT(exited, 30000);
        // It did not wait for the question to be answered, nor for a timer of its own.
        QVERIFY2(exitMs < 5000, qPrintable(QString::number(exitMs)));
        QVERIFY(TVCChannelDataAPI::storeThread()->isFinished());
        QTRY_COMPARE_WITH_TIMEOUT(window.questionResult, int(QDialog::Rejected), 10000);
        // The late "no" of the question reaches nobody; nothing was started.
        QCOMPARE(window.calls, QStringList{QStringLiteral("startRecordCheck")});
    }
};

TVC_TEST_MAIN(ExitWithQuestionTest)
#include "tst_exit_with_question.moc"
