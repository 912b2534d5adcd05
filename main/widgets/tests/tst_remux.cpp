// The remux queue: targets derived from sources, the processing states, and whole batches of
// real recordings made by ffmpeg, remuxed by libobs and read back by ffprobe.
#include "TVCAlertView.h"
#include "TVCApp.h"
#include "TVCRemux.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestWindowWait.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace {

// Turns the number the model keeps under Qt::UserRole into a word, so that a failed compare prints
// "Running" and not 3. The order of the names has to follow the model's state values, and the
// value must lie between 0 and 6.
QString state(const RemuxQueueModel &model, int row)
{
    static const char *const names[] = {"Blank",  "Ready",         "Queued", "Running",
                                        "Done",   "MissingSource", "Failed"};
    return QString::fromLatin1(names[model.index(row, 0).data(Qt::UserRole).toInt()]);
}

// Column 1 of the model holds the source path and column 2 the target derived from it; the state
// is read from column 0.
QString target(const RemuxQueueModel &model, int row)
{
    return model.index(row, 2).data().toString();
}

// One byte is enough for the model tests, which depend on whether a path exists and not on what it
// holds. A test that really remuxes needs makeRecording().
bool touch(const QString &path)
{
    return tvc::test::writeFile(path, QByteArray("x"));
}

// A 3 s H.264 + AAC recording in the container the path's suffix names.
bool makeRecording(const QString &path)
{
    QProcess ffmpeg;
    // Picture and tone both come from ffmpeg's own generators, so no sample file is needed. -y
    // replaces an existing file, where ffmpeg would otherwise stop to ask.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc=size=320x240:rate=30:d=3", "-f", "lavfi", "-i", "sine=d=3", "-c:v",
                  "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                  "-shortest", path});
    // The wait also fails when ffmpeg cannot be started or takes more than 60 s, so a machine
    // without it fails the caller's QVERIFY and does not hang.
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

// A long FLV (about 50 minutes, some 80 MB) looped from a short one without re-encoding: its remux
// runs long enough to be stopped or interrupted after its first progress report.
bool makeLongRecording(const QString &shortPath, const QString &path)
{
    QProcess ffmpeg;
    // The loop count is the number of repeats after the first pass: 1 + 999 passes of 3 s give
    // 3000 s, or 50 minutes. As an input option it has to stand before -i.
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-y",
                                            "-stream_loop", "999", "-i", shortPath, "-c", "copy", path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

// What ffprobe reports about one file. The defaults double as the failure result: a file that
// cannot be read has no codecs, an empty size and a duration of 0.
struct Probe {
    QStringList codecs;
    QString size;
    double duration = 0;
};

Probe probe(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-print_format", "json",
                                              "-show_streams", "-show_format", path});
    Probe result;
    if (!ffprobe.waitForFinished(30000) || ffprobe.exitCode() != 0)
        return result;
    const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    // Codec names are gathered from each stream and sorted afterwards, so a container that stores
    // audio first compares equal to one that stores video first: both give "aac", "h264".
    for (const QJsonValue &stream : root.value("streams").toArray()) {
        const QJsonObject object = stream.toObject();
        result.codecs << object.value("codec_name").toString();
        if (object.value("codec_type").toString() == "video")
            result.size = QStringLiteral("%1x%2")
                              .arg(object.value("width").toInt())
                              .arg(object.value("height").toInt());
    }
    result.codecs.sort();
    result.duration = root.value("format").toObject().value("duration").toString().toDouble();
    return result;
}

// Hashes the content, so a file rewritten with the same bytes counts as unchanged. The whole file
// is read into memory, which suits the short clips only.
QByteArray checksum(const QString &path)
{
    return QCryptographicHash::hash(tvc::test::readFile(path), QCryptographicHash::Sha256);
}

// Answers every alert that opens with the button the policy picks from its title; keeps the
// titles and texts in order.
class AlertAnswerer : public QObject {
public:
    using Policy = std::function<QDialogButtonBox::StandardButton(const QString &title)>;

    // An alert that blocks its caller still runs an event loop, and this timer fires inside it.
    // The click then closes the alert and lets the blocked call return. The answerer therefore has
    // to exist before the action that may open an alert, and on the GUI thread.
    explicit AlertAnswerer(Policy policy) : policy(std::move(policy))
    {
        connect(&timer, &QTimer::timeout, this, [this]() {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                // Other top-level windows, hidden alerts and alerts already answered are passed
                // over, so each alert is recorded once although the timer keeps firing.
                auto *alert = qobject_cast<TVCAlertView *>(widget);
                if (!alert || !alert->isVisible() || answered.contains(alert))
                    continue;
                // Noted before the click, because the alert may still be visible when the timer
                // fires again. QPointer turns null when an alert is destroyed, so a later alert at
                // the same address is not taken for an answered one.
                answered.append(alert);
                QString text;
                // Each label's text ends in a newline, which lets a test count listed paths by
                // searching for ".mp4\n".
                for (QLabel *label : alert->findChildren<QLabel *>())
                    text += label->text() + QLatin1Char('\n');
                titles << alert->windowTitle();
                texts << text;
                // this-> picks the member, since the constructor's parameter of the same name has
                // been moved from. If the alert lacks the chosen button, it is recorded but stays
                // open.
                if (auto *buttons = alert->findChild<QDialogButtonBox *>())
                    if (QAbstractButton *button = buttons->button(this->policy(titles.last())))
                        button->click();
            }
        });
        timer.start(5);
    }

    QStringList titles;
    QStringList texts;
    // Looked up afresh for each alert, so a test can replace it halfway through and change the
    // later answers.
    Policy policy;

private:
    QTimer timer;
    QList<QPointer<TVCAlertView>> answered;
};

// Expected titles and texts come from the application's own lookup, so the tests do not depend on
// the wording or the language in use.
QString str(const char *key)
{
    return QString::fromUtf8(App()->GetString(key));
}

// Sends the drag's enter event first and the drop only if the window accepted it, as a real drag
// would. A refusal is silent here: the caller has to check the model's entry count. sendEvent
// delivers at once, so the mime data can live on the stack.
void drop(TVCRemux &window, const QList<QUrl> &urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted())
        return;
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
}

// One button does two jobs: with no batch running it starts one, and during a batch it asks
// whether to stop. Tests click it for both, so what a click means depends on the moment.
QPushButton *okButton(TVCRemux &window)
{
    return window.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
}

// Works out the expected target apart from the model. completeBaseName() drops only the last
// suffix, so "a.b.mkv" becomes "a.b.mp4".
QString mp4For(const QString &source)
{
    return QFileInfo(source).path() + "/" + QFileInfo(source).completeBaseName() + ".mp4";
}

// Tests wait for this bar's valueChanged to know that a job has really got under way.
QProgressBar *progressBar(TVCRemux &window)
{
    return window.findChild<QProgressBar *>("progressBar");
}

} // namespace

// Model tests work on one-byte files, while window and worker tests use real recordings. The long
// recording costs the most to make, so it is built once and shared by the tests that need to catch
// a job in progress.
class tst_remux : public QObject {
    Q_OBJECT

    QTemporaryDir longDir;
    QString longFlv;
    // Seconds as measured by ffprobe, the yardstick for telling a remux that was cut short from a
    // whole one.
    double longDuration = 0;

private slots:
    void initTestCase()
    {
        const QString clip = longDir.filePath("short.flv");
        longFlv = longDir.filePath("long.flv");
        QVERIFY(makeRecording(clip));
        QVERIFY(makeLongRecording(clip, longFlv));
        longDuration = probe(longFlv).duration;
        // About 3000 s is expected. The limit catches both a failed probe, which gives 0, and a
        // loop that did not take effect, which gives 3.
        QVERIFY(longDuration > 1000);
    }

    // A test that stops a job can leave its partial MP4 behind. With that file in place the next
    // start would first ask about overwriting, and the counts of alert titles would no longer fit.
    void init() { QFile::remove(mp4For(longFlv)); }

    void targetsFollowSources()
    {
        QTemporaryDir dir;
        const QString clip = dir.filePath("clip.flv");
        const QString dotted = dir.filePath("a.b.mkv");
        QVERIFY(touch(clip) && touch(dotted));

        RemuxQueueModel model;
        // The one row of an empty model is the spare row for a new source. While no batch runs,
        // rowCount() is entryCount() plus one.
        QCOMPARE(model.rowCount(), 1);
        // A path list set on the spare row adds one entry for each path, the missing one included:
        // 3 entries and a new spare row make 4.
        model.setData(model.index(0, 1), QStringList{clip, dotted, dir.filePath("gone.ts")},
                      RemuxQueueModel::NewPathsRole);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(target(model, 0), dir.path() + "/clip.mp4");
        QCOMPARE(target(model, 1), dir.path() + "/a.b.mp4");
        QCOMPARE(state(model, 2), QStringLiteral("MissingSource"));
        // No target was derived for this row earlier, so a missing source leaves it empty.
        QVERIFY(target(model, 2).isEmpty());

        // A missing path keeps the target derived before it; an existing one derives anew.
        model.setData(model.index(0, 1), dir.filePath("nothere.flv"));
        QCOMPARE(state(model, 0), QStringLiteral("MissingSource"));
        QCOMPARE(target(model, 0), dir.path() + "/clip.mp4");
        model.setData(model.index(0, 1), dotted);
        QCOMPARE(state(model, 0), QStringLiteral("Ready"));

        // Several paths for an existing row: the first replaces it, the rest come before it.
        const QString one = dir.filePath("one.mov"), two = dir.filePath("two.mov");
        QVERIFY(touch(one) && touch(two));
        // Row 2 held gone.ts. clip takes its place, then one and two go in before it, so rows 2, 3
        // and 4 read one, two, clip and the spare row moves to 5.
        model.setData(model.index(2, 1), QStringList{clip, one, two},
                      RemuxQueueModel::NewPathsRole);
        QCOMPARE(model.index(2, 1).data().toString(), one);
        QCOMPARE(model.index(3, 1).data().toString(), two);
        QCOMPARE(model.index(4, 1).data().toString(), clip);

        // An empty list or an empty source removes the row; typing on the spare row adds one.
        model.setData(model.index(4, 1), QStringList(), RemuxQueueModel::NewPathsRole);
        QCOMPARE(model.entryCount(), 4);
        model.setData(model.index(0, 1), QString());
        QCOMPARE(model.entryCount(), 3);
        model.setData(model.index(3, 1), clip);
        QCOMPARE(model.entryCount(), 4);
        QCOMPARE(model.index(3, 2).data().toString(), dir.path() + "/clip.mp4");
        // The spare row's source is an invalid QVariant, not an empty string.
        QVERIFY(!model.index(model.rowCount() - 1, 1).data().isValid());
    }

    void processingStates()
    {
        QTemporaryDir dir;
        const QString clip = dir.filePath("clip.flv");
        const QString other = dir.filePath("other.mkv");
        const QString mp4 = dir.filePath("own.mp4");
        QVERIFY(touch(clip) && touch(other) && touch(mp4));
        QVERIFY(touch(dir.filePath("other.mp4")));

        RemuxQueueModel model;
        // One row for each case: a source without a target file, a missing source, a source whose
        // target exists, and an MP4 that would be its own target.
        model.setData(model.index(0, 1), QStringList{clip, dir.filePath("gone.flv"), other, mp4},
                      RemuxQueueModel::NewPathsRole);
        // The .mp4's target is itself: it never counts as an existing target to overwrite.
        QCOMPARE(model.existingTargets().size(), 1);
        QCOMPARE(model.existingTargets().first().fileName(), QStringLiteral("other.mp4"));
        // Row 4 is the spare row: it has no source yet, so its target cannot be edited, while its
        // source can.
        QVERIFY(!(model.flags(model.index(4, 2)) & Qt::ItemIsEditable));
        QVERIFY(model.flags(model.index(4, 1)) & Qt::ItemIsEditable);

        // No entry is running, so completing one has to change nothing.
        model.completeEntry(true);
        QVERIFY(!model.hasDoneEntries());

        model.startProcessing();
        // The spare row goes away for the length of the batch, so 5 rows become 4.
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(state(model, 0), QStringLiteral("Queued"));
        QCOMPARE(state(model, 1), QStringLiteral("MissingSource"));
        QCOMPARE(state(model, 2), QStringLiteral("Queued"));
        // Left out of the queue because source and target are the same file.
        QCOMPARE(state(model, 3), QStringLiteral("Ready"));

        QString source, targetPath;
        // Claiming hands out the first queued entry and marks it running. Each claim is followed
        // by completeEntry() with the result before the next one is made.
        QVERIFY(model.claimNextEntry(source, targetPath));
        QCOMPARE(source, clip);
        QCOMPARE(state(model, 0), QStringLiteral("Running"));
        model.completeEntry(true);
        // The missing source in row 1 is skipped, so the second claim yields row 2.
        QVERIFY(model.claimNextEntry(source, targetPath));
        QCOMPARE(source, other);
        model.completeEntry(false);
        // A failed entry is not offered again, and own.mp4 was never queued, so nothing is left to
        // claim.
        QVERIFY(!model.claimNextEntry(source, targetPath));
        model.stopProcessing();

        // Stopping brings the spare row back, and finished entries keep their result.
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(state(model, 0), QStringLiteral("Done"));
        QCOMPARE(state(model, 2), QStringLiteral("Failed"));
        QVERIFY(model.hasDoneEntries() && model.hasFailedEntries());
        model.removeDoneEntries();
        // Only clip was done. The missing, the failed and the self-targeting entry stay.
        QCOMPARE(model.entryCount(), 3);
        model.removeAllEntries();
        QCOMPARE(model.rowCount(), 1);
    }

    void remuxesRecordingsEndToEnd()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("sub/deeper"));
        const QString flv = dir.filePath("sub/clip.flv");
        const QString mkv = dir.filePath("sub/deeper/take.mkv");
        QVERIFY(makeRecording(flv));
        QVERIFY(makeRecording(mkv));
        // A file in the dropped folder that is not a recording. The entry count of 2 below shows
        // that it is ignored and that subfolders are searched.
        QVERIFY(touch(dir.filePath("sub/notes.txt")));

        AlertAnswerer answers([](const QString &) { return QDialogButtonBox::Ok; });
        TVCRemux window(dir.path().toUtf8().constData());
        window.show();
        drop(window, {QUrl::fromLocalFile(dir.path())});
        QCOMPARE(window.model()->entryCount(), 2);
        QVERIFY(okButton(window)->isEnabled());

        // The click returns while the worker still runs, which is why the drop below meets a batch
        // in progress.
        okButton(window)->click();
        // Drops are refused while the batch runs.
        drop(window, {QUrl::fromLocalFile(flv)});
        // The macro keeps the event loop turning, so the worker's signals arrive and the closing
        // alert can open and be answered.
        QTRY_COMPARE_WITH_TIMEOUT(answers.titles.size(), 1, 60000);
        QCOMPARE(answers.titles.first(), str("Remux.FinishedTitle"));
        QVERIFY(answers.texts.first().contains(str("Remux.Finished")));
        QVERIFY(!answers.texts.first().contains(str("Remux.FinishedError")));
        QCOMPARE(window.model()->entryCount(), 2);
        QCOMPARE(window.findChild<QProgressBar *>("progressBar")->value(), 1000);
        QCOMPARE(okButton(window)->text(), str("Remux.Remux"));

        for (const QString &source : {flv, mkv}) {
            const QString out = QFileInfo(source).path() + "/" +
                                QFileInfo(source).completeBaseName() + ".mp4";
            const Probe in = probe(source), result = probe(out);
            QCOMPARE(result.codecs, QStringList({"aac", "h264"}));
            QCOMPARE(result.codecs, in.codecs);
            QCOMPARE(result.size, QStringLiteral("320x240"));
            // Streams end on whole audio and video frames, so the length only has to come within
            // 0.2 s of 3 s.
            QVERIFY2(qAbs(result.duration - 3.0) < 0.2, qPrintable(QString::number(result.duration)));
        }

        // Queued again, both targets exist: one question lists them, and No starts nothing.
        window.clearAll();
        drop(window, {QUrl::fromLocalFile(dir.path())});
        // From here on the overwrite question gets No; the first batch met no existing target and
        // raised no such question.
        answers.policy = [](const QString &title) {
            return title == str("Remux.FileExistsTitle") ? QDialogButtonBox::No
                                                         : QDialogButtonBox::Ok;
        };
        okButton(window)->click();
        // No waiting is needed: the question opens and is answered inside click(), so its title is
        // there when the call returns. The first title belongs to the earlier batch.
        QCOMPARE(answers.titles.size(), 2);
        QCOMPARE(answers.titles.last(), str("Remux.FileExistsTitle"));
        QVERIFY(answers.texts.last().contains(QFileInfo(flv).path() + "/clip.mp4"));
        QVERIFY(answers.texts.last().contains(QFileInfo(mkv).path() + "/take.mp4"));
        // The folder holds the two new MP4s as well; they would write onto themselves, so they
        // are neither listed nor queued.
        QCOMPARE(answers.texts.last().count(".mp4\n"), 2);
        // Four entries, namely two recordings and their two MP4s, plus the spare row, which is
        // there because no batch runs.
        QCOMPARE(window.model()->rowCount(), 5);
        QCOMPARE(window.model()->processing(), false);
        for (int row = 0; row < 4; ++row)
            QCOMPARE(state(*window.model(), row), QStringLiteral("Ready"));
    }

    void overwriteAnsweredYesReplacesTheTarget()
    {
        QTemporaryDir dir;
        const QString flv = dir.filePath("clip.flv");
        const QString mp4 = dir.filePath("clip.mp4");
        QVERIFY(makeRecording(flv));
        // Plain text in place of a video, so the successful probe at the end proves that the file
        // was replaced.
        QVERIFY(tvc::test::writeFile(mp4, QByteArray("an older file, not a video")));

        AlertAnswerer answers([](const QString &title) {
            return title == str("Remux.FileExistsTitle") ? QDialogButtonBox::Yes
                                                         : QDialogButtonBox::Ok;
        });
        TVCRemux window(dir.path().toUtf8().constData());
        drop(window, {QUrl::fromLocalFile(flv)});
        okButton(window)->click();
        // The first alert is answered within the click; the second comes once the remux has ended,
        // hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(answers.titles.size(), 2, 60000);
        QCOMPARE(answers.titles,
                 QStringList({str("Remux.FileExistsTitle"), str("Remux.FinishedTitle")}));
        QVERIFY(!answers.texts.last().contains(str("Remux.FinishedError")));
        const Probe result = probe(mp4);
        QCOMPARE(result.codecs, QStringList({"aac", "h264"}));
        QCOMPARE(result.size, QStringLiteral("320x240"));
        QCOMPARE(state(*window.model(), 0), QStringLiteral("Done"));
    }

    // Stop asks each time: No lets the job go on from where it paused, Yes fails the file and
    // the batch ends with the error text.
    void stopAnsweredNoThenYes()
    {
        int stopQuestions = 0;
        AlertAnswerer answers([&stopQuestions](const QString &title) {
            if (title != str("Remux.ExitUnfinishedTitle"))
                return QDialogButtonBox::Ok;
            // Counts the stop questions alone: the first gets No and any later one Yes.
            return ++stopQuestions == 1 ? QDialogButtonBox::No : QDialogButtonBox::Yes;
        });
        TVCRemux window(longDir.path().toUtf8().constData());
        window.show();
        drop(window, {QUrl::fromLocalFile(longFlv)});
        QCOMPARE(window.model()->entryCount(), 1);
        // Set up before the start, so that the first progress report cannot be missed.
        QSignalSpy progress(progressBar(window), &QProgressBar::valueChanged);

        okButton(window)->click();
        QVERIFY(progress.wait(60000));
        // This click lands in a running batch and so asks to stop. It returns only after the
        // answer, and the checks below can follow at once.
        okButton(window)->click();
        QCOMPARE(answers.titles, QStringList{str("Remux.ExitUnfinishedTitle")});
        QCOMPARE(state(*window.model(), 0), QStringLiteral("Running"));
        progress.clear();
        // The state alone would not show that the job went on after No; a new progress report
        // does.
        QVERIFY(progress.wait(60000));
        QCOMPARE(state(*window.model(), 0), QStringLiteral("Running"));

        okButton(window)->click();
        // Two stop questions and the closing alert make three.
        QTRY_COMPARE_WITH_TIMEOUT(answers.titles.size(), 3, 60000);
        QCOMPARE(answers.titles.mid(1), QStringList({str("Remux.ExitUnfinishedTitle"),
                                                     str("Remux.FinishedTitle")}));
        QVERIFY(answers.texts.last().contains(str("Remux.FinishedError")));
        QCOMPARE(state(*window.model(), 0), QStringLiteral("Failed"));
        QCOMPARE(okButton(window)->text(), str("Remux.Remux"));
    }

    // The path typed into the first cell stays in its editor while that entry runs: typing on
    // there changes neither the running entry nor the batch.
    void typingIntoTheRunningEntryChangesNothing()
    {
        AlertAnswerer answers([](const QString &title) {
            return title == str("Remux.ExitUnfinishedTitle") ? QDialogButtonBox::Yes
                                                             : QDialogButtonBox::Ok;
        });
        TVCRemux window(longDir.path().toUtf8().constData());
        window.show();
        auto *table = window.findChild<QTableView *>("tableView");
        QLineEdit *edit = nullptr;
        // Retried until the table has created the cell's editor; the assignment inside the
        // condition keeps the pointer. With one row in the table, the edit found is that row's
        // source field.
        QTRY_VERIFY((edit = table->findChild<QLineEdit *>("text")));
        // What a keystroke does to the edit (the window's key filter needs libobs, so no real keys).
        const auto type = [edit](const QString &text) {
            // setText() does not emit textEdited, which Qt keeps for user input, so the signal is
            // sent by hand.
            edit->setText(text);
            emit edit->textEdited(text);
        };
        type(longFlv);
        QCOMPARE(state(*window.model(), 0), QStringLiteral("Ready"));
        QSignalSpy progress(progressBar(window), &QProgressBar::valueChanged);

        okButton(window)->click();
        QVERIFY(progress.wait(60000));
        QVERIFY(edit->isVisible());
        // The editor now shows the longer path, while the model has to keep the one the job was
        // started with.
        type(longFlv + "x");
        QCOMPARE(window.model()->index(0, 1).data().toString(), longFlv);
        QCOMPARE(state(*window.model(), 0), QStringLiteral("Running"));

        // Answered Yes by the policy, which ends the job early and spares the test the rest of the
        // long remux.
        okButton(window)->click();
        QTRY_COMPARE_WITH_TIMEOUT(answers.titles.size(), 2, 60000);
        QCOMPARE(answers.titles.last(), str("Remux.FinishedTitle"));
        QCOMPARE(state(*window.model(), 0), QStringLiteral("Failed"));
        QCOMPARE(window.model()->entryCount(), 1);
    }

    // The destructor asks nothing: the running job stops at its next progress report and the
    // queued file never starts, so the wait for the worker thread is short.
    void destroyedMidJob()
    {
        QTemporaryDir dir;
        const QString clip = dir.filePath("clip.flv");
        QVERIFY(makeRecording(clip));

        AlertAnswerer answers([](const QString &) { return QDialogButtonBox::Ok; });
        // On the heap, so that the test picks the moment of destruction.
        auto *window = new TVCRemux(longDir.path().toUtf8().constData());
        window->show();
        drop(*window, {QUrl::fromLocalFile(longFlv), QUrl::fromLocalFile(clip)});
        QCOMPARE(window->model()->entryCount(), 2);
        QSignalSpy progress(progressBar(*window), &QProgressBar::valueChanged);
        okButton(*window)->click();
        // Deleting the window before the first report could miss the job, and the test would then
        // show nothing about stopping one.
        QVERIFY(progress.wait(60000));
        delete window;

        // The job ended early: what it wrote covers only the start of the recording.
        const double written = probe(mp4For(longFlv)).duration;
        // With about 3000 s of source the limit is about 1500 s. An output that cannot be read
        // probes as 0 and passes as well.
        QVERIFY2(written < longDuration / 2,
                 qPrintable(QStringLiteral("%1 of %2 s").arg(written).arg(longDuration)));
        QVERIFY(!QFileInfo::exists(mp4For(clip)));
        // The answerer records each alert it finds, so an empty list means that it met none.
        QVERIFY(answers.titles.isEmpty());
    }

    // The greyed target cell takes the table's colours, which the theme sets, not the
    // application's light palette.
    void greyedTargetFollowsTheTablePalette()
    {
        QTemporaryDir dir;
        TVCRemux window(dir.path().toUtf8().constData());
        // A missing source on a fresh row has no target, which leaves the cell grey and free of
        // text.
        window.model()->setData(window.model()->index(0, 1), dir.filePath("gone.flv"));
        QCOMPARE(state(*window.model(), 0), QStringLiteral("MissingSource"));
        auto *table = window.findChild<QTableView *>("tableView");
        window.show();
        QVERIFY(tvc::test::waitForWindowExposed(&window));
        // The dialog's sheet gives the table a dark palette.
        const QColor greyed = table->palette().color(QPalette::Disabled, QPalette::Window);
        // Guards the pixel check below: if both palettes held the same colour, it could not tell
        // which one was used.
        QVERIFY(greyed != QApplication::palette().color(QPalette::Disabled, QPalette::Window));

        const QRect cell = table->visualRect(window.model()->index(0, 2));
        QVERIFY(cell.isValid());
        const QImage image = table->viewport()->grab().toImage();
        // The cell is empty, so its centre shows the background and not part of a letter.
        QCOMPARE(image.pixelColor(cell.center()), greyed);
    }

    void mp4DropKeepsItsBytes()
    {
        QTemporaryDir dir;
        const QString mp4 = dir.filePath("ready.mp4");
        QVERIFY(makeRecording(mp4));
        const QByteArray before = checksum(mp4);

        AlertAnswerer answers([](const QString &) { return QDialogButtonBox::Ok; });
        TVCRemux window(dir.path().toUtf8().constData());
        drop(window, {QUrl::fromLocalFile(mp4)});
        QCOMPARE(window.model()->entryCount(), 1);
        okButton(window)->click();
        // An MP4 that is its own target is not queued, yet the batch still ends with the closing
        // alert.
        QTRY_COMPARE_WITH_TIMEOUT(answers.titles.size(), 1, 30000);
        QCOMPARE(answers.titles.first(), str("Remux.FinishedTitle"));
        QCOMPARE(checksum(mp4), before);
        // Neither a second output nor a temporary file may be left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"ready.mp4"});

        // The worker refuses the pair itself, whoever hands it over.
        RemuxWorker worker;
        QSignalSpy finished(&worker, &RemuxWorker::remuxFinished);
        // "/./" makes the two paths differ as text while they name the same file, so comparing
        // strings would not be enough. The call runs on this thread, so the signal has arrived by
        // the time it returns.
        worker.remux(mp4, dir.path() + "/./ready.mp4");
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(checksum(mp4), before);
    }

    // A stop takes effect at the job's next progress report, which waits while the lock is held
    // (as it is while the stop question is open): the file then fails.
    void stopAtNextProgressReport()
    {
        QTemporaryDir dir;
        const QString flv = dir.filePath("clip.flv");
        QVERIFY(makeRecording(flv));

        QThread thread;
        // Without a parent, since Qt does not move an object that has one to another thread. It is
        // deleted when the thread finishes.
        auto *worker = new RemuxWorker;
        worker->moveToThread(&thread);
        connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
        QSignalSpy finished(worker, &RemuxWorker::remuxFinished);
        thread.start();

        // Taken before the job is queued, so the job cannot get past a progress report until the
        // stop has been set.
        worker->progressLock().lock();
        QMetaObject::invokeMethod(worker, "remux", Qt::QueuedConnection,
                                  Q_ARG(QString, flv), Q_ARG(QString, dir.filePath("clip.mp4")));
        // Waits until the job has begun, so that the flag cleared next belongs to a running job.
        QTRY_VERIFY(worker->isWorking());
        worker->clearWorking();
        // Lets the waiting progress report go on, and it then finds the flag cleared.
        worker->progressLock().unlock();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        thread.quit();
        // The thread has to end before its object leaves scope, because destroying a running
        // QThread aborts the program.
        QVERIFY(thread.wait(10000));
    }
};

TVC_TEST_MAIN_STUDIO(tst_remux)

#include "tst_remux.moc"
