// frontkit's media sizes on ffmpeg-made pictures and videos, and on files that hold none.
#include "frontkit-media.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

// made() has ffmpeg render a synthetic source into the test root and returns the path, or an empty
// string on failure. The slots check for that empty path first, so a failed ffmpeg run is not
// mistaken for a wrong size.
class tst_frontkit_media : public QObject {
    Q_OBJECT

    static QString made(const QString &name, const QString &picture, const QStringList &output)
    {
        const QString path = QDir(tvc::test::TestEnvironment::root()).filePath(name);
        QStringList args{"-loglevel", "error", "-y", "-f", "lavfi", "-i", picture};
        // ffmpeg applies options to the file named after them, so the output options must come
        // before the path.
        args << output << path;
        return QProcess::execute(QStringLiteral("ffmpeg"), args) == 0 ? path : QString();
    }

private slots:
    void sizes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        // The colour source has no end of its own; one frame makes it a still.
        QTest::newRow("picture") << made("still.png", "color=c=red:s=320x200", {"-frames:v", "1"}) << QSize(320, 200);
        QTest::newRow("jpeg") << made("still.jpg", "color=c=blue:s=1080x1920", {"-frames:v", "1"}) << QSize(1080, 1920);
        QTest::newRow("video") << made("clip.mp4", "testsrc2=s=160x90:r=10", {"-t", "1", "-pix_fmt", "yuv420p"})
                               << QSize(160, 90);
        QTest::newRow("animated gif") << made("moving.gif", "testsrc2=s=64x48:r=5", {"-t", "1"}) << QSize(64, 48);
    }
    void sizes()
    {
        QFETCH(QString, path);
        QVERIFY(!path.isEmpty());
        QSize size;
        QVERIFY(tvc_get_media_size(path, size));
        QTEST(size, "size");
    }

    void noPictureLeavesTheSize()
    {
        const QString text = QDir(tvc::test::TestEnvironment::root()).filePath("notes.txt");
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture\n");
        file.close();
        const QString sound = made("tone.wav", "sine=frequency=440:duration=1", {});
        QVERIFY(!sound.isEmpty());
        // Covers a file that is not media, media without a picture, a missing file and an empty
        // path.
        for (const QString &path : {text, sound, QStringLiteral("/nonexistent/x.png"), QString()}) {
            // 7x7 differs from both a default QSize and a zero one, so a size reset on failure
            // would show.
            QSize size(7, 7);
            QVERIFY2(!tvc_get_media_size(path, size), qPrintable(path));
            QCOMPARE(size, QSize(7, 7));
        }
    }
};

TVC_TEST_GUILESS_MAIN(tst_frontkit_media)
#include "tst_frontkit_media.moc"
