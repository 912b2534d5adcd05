// The camera source's segmentation commands to its session: numbered, and the newest kept and
// sent under one lock, so a resend that comes late cannot follow the user's newer choice; and the
// backgrounds that failed, by the number their notice carries.
#include "segmentation-channel.h"

#include "TestEnvironment.h"

#include <QtTest>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

SegmentationKeys keys(int selectType, const std::string &path = std::string())
{
    SegmentationKeys k;
    k.selectType = selectType;
    k.path = path;
    return k;
}

// Every body the channel sent, in order; the first send on the held thread waits (at most a few
// seconds) until another thread has sent.
struct Session {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> sent;
    std::thread::id held;
    bool holding = false;
    bool otherSent = false;

    void send(const std::string &body)
    {
        std::unique_lock<std::mutex> guard(lock);
        if (std::this_thread::get_id() == held && !holding) {
            holding = true;
            changed.notify_all();
            changed.wait_for(guard, std::chrono::seconds(3), [this] { return otherSent; });
        } else if (holding) {
            otherSent = true;
            changed.notify_all();
        }
        sent.push_back(body);
    }
};

int generationOf(const std::string &body)
{
    return nlohmann::json::parse(body).value("generation", 0);
}

} // namespace

class TestSegmentationChannel : public QObject {
    Q_OBJECT

private slots:
    // The session's resend (on the pipe's reader thread) read the old command and is slow to
    // send it; the user chooses meanwhile. Whatever the timing, the user's choice is sent last.
    void lateResendNeverFollowsANewChoice()
    {
        Session session;
        SegmentationChannel channel([&session](const std::string &body) { session.send(body); });
        QCOMPARE(channel.Choose(keys(1)), std::uint64_t(1));

        std::thread resend([&] {
            {
                std::lock_guard<std::mutex> guard(session.lock);
                session.held = std::this_thread::get_id();
            }
            channel.Resend();
        });
        {
            std::unique_lock<std::mutex> guard(session.lock);
            QVERIFY(session.changed.wait_for(guard, std::chrono::seconds(30), [&] { return session.holding; }));
        }
        std::thread choice([&] { channel.Choose(keys(2)); });
        resend.join();
        choice.join();

        std::lock_guard<std::mutex> guard(session.lock);
        QCOMPARE(int(session.sent.size()), 3);
        QCOMPARE(generationOf(session.sent.back()), 2);
        QCOMPARE(nlohmann::json::parse(session.sent.back()).value("vb_select_type", 0), 2);
        QCOMPARE(channel.Generation(), std::uint64_t(2));
    }

    void resendBeforeAnyChoiceSendsNothing()
    {
        int sent = 0;
        SegmentationChannel channel([&sent](const std::string &) { ++sent; });
        channel.Resend();
        QCOMPARE(sent, 0);
        channel.Choose(keys(2));
        channel.Resend();
        QCOMPARE(sent, 2);
    }

    // A notice's number names the background that failed, also after newer choices; numbers not
    // kept name none.
    void failuresNameTheirBackground()
    {
        SegmentationChannel channel([](const std::string &) {});
        channel.Choose(keys(3, "gone.png"));
        const int first = channel.NoteFailure("gone.png", "gone-still.png");
        channel.Choose(keys(3, "sea.png"));
        const int second = channel.NoteFailure("sea.png", "");
        QVERIFY(first > 0 && second > first);
        std::string path, still;
        QVERIFY(channel.Failure(first, path, still));
        QCOMPARE(QString::fromStdString(path), QStringLiteral("gone.png"));
        QCOMPARE(QString::fromStdString(still), QStringLiteral("gone-still.png"));
        QVERIFY(channel.Failure(second, path, still));
        QCOMPARE(QString::fromStdString(path), QStringLiteral("sea.png"));
        QVERIFY(!channel.Failure(0, path, still));
        QVERIFY(!channel.Failure(second + 1, path, still));
        for (int i = 0; i < 20; ++i)
            channel.NoteFailure("more.png", "");
        QVERIFY(!channel.Failure(first, path, still));
    }
};

TVC_TEST_GUILESS_MAIN(TestSegmentationChannel)
#include "tst_segmentation_channel.moc"
