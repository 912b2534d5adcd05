// The exit while the store waits for a main-window call that shows a question: the exit runs inside
// the question's own modal loop (as a signal's close does), rejects the question, refuses the
// running call and returns; the store's thread has ended and the refused call had no effect.

#include "ChannelTestHelpers.h"
#include "TestEnvironment.h"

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
