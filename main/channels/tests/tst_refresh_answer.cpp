// A refresh's answer to the store: the platform's records once, or the store's own answer (the
// record at status 0) when the refresh's object goes, when every copy of the answer is dropped or
// when its deadline passes; a later answer is dropped.
#include "ChannelRefreshAnswer.h"
#include "TVCChannelDataAPI.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "application.h"
#include "channel-data.h"

#include <QMutex>
#include <QtTest>

#include <memory>
#include <optional>

using ChannelData::RefreshAnswer;
using tvc::test::waitFor;

namespace {

struct Answers {
    QMutex mutex;
    QList<QList<QVariantMap>> calls;
    QThread *thread = nullptr;

    int count()
    {
        QMutexLocker lock(&mutex);
        return calls.size();
    }
    QList<QVariantMap> first()
    {
        QMutexLocker lock(&mutex);
        return calls.value(0);
    }
};

const QVariantMap kRecord{{channel_data::g_channelUUID, QStringLiteral("r1")},
                          {channel_data::g_channelName, QStringLiteral("KELTO TV")},
                          {channel_data::g_channelStatus, 6}};

std::optional<RefreshAnswer> answerInto(const std::shared_ptr<Answers> &answers)
{
    return RefreshAnswer(kRecord, [answers](const QList<QVariantMap> &records) {
        QMutexLocker lock(&answers->mutex);
        answers->thread = QThread::currentThread();
        answers->calls.append(records);
    });
}

} // namespace

class tst_refresh_answer : public QObject {
    Q_OBJECT

private slots:
    // Every way the store answers itself: once, with the record handed in at status 0 (the
    // deadline also marks a network error), on the store's thread; the platform's answer
    // afterwards is dropped.
    void storeAnswersItself_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the refresh's object goes") << "runner";
        QTest::newRow("every copy dropped unanswered") << "dropped";
        QTest::newRow("the deadline passes") << "deadline";
    }
    void storeAnswersItself()
    {
        QFETCH(QString, how);
        const bool deadline = how == QLatin1String("deadline");
        RefreshAnswer::setDeadlineMs(deadline ? 200 : 600000);
        auto answers = std::make_shared<Answers>();
        std::optional<RefreshAnswer> answer = answerInto(answers);
        auto runner = std::make_unique<QObject>();
        answer->watch(runner.get());
        // The copy the platform answers with later, unless every copy is dropped.
        std::optional<RefreshAnswer> late;
        if (how != QLatin1String("dropped"))
            late = answer;
        answer.reset();
        if (how == QLatin1String("runner"))
            runner.reset();
        QVERIFY(waitFor([answers]() { return answers->count() == 1; }, 20000));
        QCOMPARE(answers->thread, TVCChannelDataAPI::getInstance()->thread());
        const QList<QVariantMap> own = answers->first();
        QCOMPARE(own.size(), 1);
        QCOMPARE(own.first().value(channel_data::g_channelStatus).toInt(), 0);
        QCOMPARE(own.first().value(channel_data::g_channelUUID).toString(), QStringLiteral("r1"));
        QCOMPARE(own.first().contains(channel_data::g_errorType), deadline);
        if (deadline)
            QCOMPARE(own.first().value(channel_data::g_errorType).toInt(), 2);
        if (late)
            (*late)({QVariantMap{{channel_data::g_channelStatus, 7}}});
        QCOMPARE(answers->count(), 1);
    }

    // The platform's answer goes through once, handed over to the store's thread; its object
    // going, the last copy going and the deadline passing afterwards add nothing.
    void platformAnswersOnce()
    {
        RefreshAnswer::setDeadlineMs(200);
        auto answers = std::make_shared<Answers>();
        std::optional<RefreshAnswer> answer = answerInto(answers);
        auto runner = std::make_unique<QObject>();
        answer->watch(runner.get());
        const QList<QVariantMap> records{{{channel_data::g_channelStatus, 7}}, {{channel_data::g_channelStatus, 7}}};
        (*answer)(records);
        (*answer)(records);
        runner.reset();
        answer.reset();
        // A refresh started afterwards with the same deadline answers after the first one's passed.
        auto control = std::make_shared<Answers>();
        std::optional<RefreshAnswer> later = answerInto(control);
        QVERIFY(waitFor([control]() { return control->count() == 1; }, 20000));
        QCOMPARE(answers->count(), 1);
        QCOMPARE(answers->first(), records);
        QCOMPARE(answers->thread, TVCChannelDataAPI::getInstance()->thread());
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, tst_refresh_answer)
#include "tst_refresh_answer.moc"
