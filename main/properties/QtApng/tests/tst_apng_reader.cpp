// The "apng" format over files that ffmpeg writes: frames play through QMovie in order with their
// delays and loop count, and what is not an animated PNG is refused without a crash.

#include "TestEnvironment.h"

#include <QImageReader>
#include <QMovie>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtPlugin>

// Qt registers a static plug-in only if the program names it with this macro. Without it "apng" is
// missing from the supported formats and initTestCase() fails.
Q_IMPORT_PLUGIN(ApngPlugin)

class TestApngReader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void framesPlayInOrderWithTheirDelay();
    void loopCount_data();
    void loopCount();
    void notAnAnimationIsRefused_data();
    void notAnAnimationIsRefused();

private:
    QString make(const QString &name, const QStringList &outputOptions, int frames);
    // Holds the files the tests write and is removed with the test object. The tests share it, so
    // files that differ in content need different names.
    QTemporaryDir m_dir;
};

// Has ffmpeg draw a 32x24 test pattern at 10 frames a second, so each frame lasts 1000 / 10 = 100
// ms. The caller's options follow the input, where ffmpeg applies them to the output file.
QString TestApngReader::make(const QString &name, const QStringList &outputOptions, int frames)
{
    const QString path = m_dir.filePath(name);
    QProcess ffmpeg;
    // "-y" overwrites without asking; two rows of notAnAnimationIsRefused() both write whole.png.
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                                                        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                        QStringLiteral("testsrc=size=32x24:rate=10"), QStringLiteral("-frames:v"),
                                                        QString::number(frames)}
                                               + outputOptions + QStringList {path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        qWarning() << ffmpeg.readAllStandardError();
    return path;
}

// A failed check here makes Qt Test skip the other tests, so a plug-in that is not registered
// shows up as one clear failure.
void TestApngReader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QImageReader::supportedImageFormats().contains("apng"));
}

void TestApngReader::framesPlayInOrderWithTheirDelay()
{
    const QString path = make(QStringLiteral("three.png"), {QStringLiteral("-plays"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("apng")}, 3);
    QMovie movie(path, "apng");
    QVERIFY(movie.isValid());
    // The spies and the lambda are connected before start(), because QMovie can emit the first
    // frameChanged from inside start().
    QSignalSpy frames(&movie, &QMovie::frameChanged);
    QSignalSpy finished(&movie, &QMovie::finished);
    QList<QImage> images;
    // currentImage() moves on with the movie, so each frame's image is kept while its signal is
    // being delivered.
    connect(&movie, &QMovie::frameChanged, this, [&] { images << movie.currentImage(); });
    movie.start();
    QVERIFY(finished.wait(20000));
    QCOMPARE(frames.size(), 3);
    QCOMPARE(frames.at(2).at(0).toInt(), 2);
    QCOMPARE(images.at(0).size(), QSize(32, 24));
    // testsrc moves between frames: the frames differ.
    QVERIFY(images.at(0) != images.at(1));
    QVERIFY(images.at(1) != images.at(2));

    // Played forever, the movie starts over after its last frame.
    const QString endless = make(QStringLiteral("forever.png"), {QStringLiteral("-plays"), QStringLiteral("0"), QStringLiteral("-f"), QStringLiteral("apng")}, 2);
    QMovie looping(endless, "apng");
    QList<int> numbers;
    connect(&looping, &QMovie::frameChanged, this, [&](int n) { numbers << n; });
    looping.start();
    QTRY_VERIFY_WITH_TIMEOUT(numbers.size() >= 4, 20000);
    looping.stop();
    // More than four frames may have arrived when the wait ends, so only the first four count: two
    // frames, played twice.
    QCOMPARE(numbers.mid(0, 4), (QList<int> {0, 1, 0, 1}));
    QVERIFY(!looping.currentImage().isNull());

    QImageReader reader(path, "apng");
    QVERIFY(reader.supportsAnimation());
    QCOMPARE(reader.size(), QSize(32, 24));
    QVERIFY(!reader.read().isNull());
    QCOMPARE(reader.nextImageDelay(), 100);
}

// "-plays" counts all rounds, while Qt counts the repeats after the first: 3 plays give 2, 1 gives
// 0, and 0, which means endless, gives -1.
void TestApngReader::loopCount_data()
{
    QTest::addColumn<QString>("plays");
    QTest::addColumn<int>("loops");
    QTest::newRow("forever") << QStringLiteral("0") << -1;
    QTest::newRow("once") << QStringLiteral("1") << 0;
    QTest::newRow("three times") << QStringLiteral("3") << 2;
}

void TestApngReader::loopCount()
{
    QFETCH(QString, plays);
    QFETCH(int, loops);
    const QString path = make(QStringLiteral("plays-%1.png").arg(plays), {QStringLiteral("-plays"), plays, QStringLiteral("-f"), QStringLiteral("apng")}, 2);
    QImageReader reader(path, "apng");
    QCOMPARE(reader.loopCount(), loops);
}

void TestApngReader::notAnAnimationIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("still png") << QStringLiteral("still");
    QTest::newRow("cut animation") << QStringLiteral("cut");
    QTest::newRow("garbage") << QStringLiteral("garbage");
}

void TestApngReader::notAnAnimationIsRefused()
{
    QFETCH(QString, kind);
    QString path;
    if (kind == QLatin1String("still")) {
        path = make(QStringLiteral("still.png"), {QStringLiteral("-f"), QStringLiteral("image2")}, 1);
    } else {
        const QString whole = make(QStringLiteral("whole.png"), {QStringLiteral("-f"), QStringLiteral("apng")}, 3);
        QFile in(whole);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        // The cut file keeps the first third of the bytes; the garbage file has the full length
        // but no PNG signature.
        bytes = kind == QLatin1String("cut") ? bytes.left(bytes.size() / 3) : QByteArray(bytes.size(), 'x');
        path = m_dir.filePath(kind + QStringLiteral(".png"));
        // The file is flushed and closed at the end of this block, before the reader opens the
        // same path.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // The plug-in accepts the name "apng" without looking at the bytes, so here the refusal has to
    // come from the handler.
    QImageReader reader(path, "apng");
    QImage first = reader.read();
    if (kind == QLatin1String("cut")) {
        // What arrived whole may show; the reader then ends instead of failing hard.
        for (int i = 0; i < 5 && !first.isNull(); ++i)
            first = reader.read();
        // One read before the loop and up to five in it outnumber the three frames of the whole
        // file, so the reader must have come to an end by now.
        QVERIFY(first.isNull());
    } else {
        QVERIFY(first.isNull());
    }
}

TVC_TEST_MAIN(TestApngReader)
#include "tst_apng_reader.moc"
