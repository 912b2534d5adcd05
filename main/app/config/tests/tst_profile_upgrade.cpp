// The migration of older profile settings, run over real profile folders in the user folder.
#include "TestEnvironment.h"
#include "profile-upgrade.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <util/config-file.h>

namespace {

QString profilesRoot()
{
    return tvc::test::TestEnvironment::userFolder() + QStringLiteral("/basic/profiles");
}

// A fresh profile folder holding only the given files.
QString makeProfile(const QString &name, const QMap<QString, QByteArray> &files)
{
    const QString folder = profilesRoot() + QLatin1Char('/') + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile file(folder + QLatin1Char('/') + it.key());
        if (file.open(QIODevice::WriteOnly))
            file.write(it.value());
    }
    return folder;
}

// One value of basic.ini as libobs reads it; "<none>" when absent.
QString iniValue(const QString &folder, const char *section, const char *key)
{
    config_t *config = nullptr;
    if (config_open(&config, (folder + QStringLiteral("/basic.ini")).toUtf8().constData(),
                    CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS)
        return QStringLiteral("<no file>");
    const bool present = config_has_user_value(config, section, key);
    const QString value = present ? QString::fromUtf8(config_get_string(config, section, key))
                                  : QStringLiteral("<none>");
    config_close(config);
    return value;
}

QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Moves a file's modification time into the past, so that a rewrite shows.
void age(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
}

} // namespace

class tst_profile_upgrade : public QObject {
    Q_OBJECT

private slots:
    void noProfilesFolderIsNoError()
    {
        QVERIFY(!QFileInfo::exists(profilesRoot()));
        UpgradeProfileSettings();
        QVERIFY(!QFileInfo::exists(profilesRoot()));
    }

    void ffmpegUrl_data()
    {
        QTest::addColumn<QByteArray>("advOut");
        QTest::addColumn<QString>("filePath");   // "<none>": left alone
        QTest::addColumn<QString>("extension");
        // libobs's configuration files store a backslash doubled.
        QTest::newRow("windows path") << QByteArray("FFURL=C:\\\\rec\\\\out.mkv\n") << "C:\\rec" << "mkv";
        QTest::newRow("unix path, first dot of the name")
            << QByteArray("FFURL=/home/u/my.videos/out.tar.gz\n") << "/home/u/my.videos" << "tar.gz";
        QTest::newRow("mixed separators") << QByteArray("FFURL=D:/rec\\\\x/a.flv\n") << "D:/rec\\x" << "flv";
        QTest::newRow("real url") << QByteArray("FFURL=rtmp://host/app\n") << "<none>" << "<none>";
        QTest::newRow("no folder") << QByteArray("FFURL=out.mkv\n") << "<none>" << "<none>";
        QTest::newRow("no extension") << QByteArray("FFURL=/rec/out\n") << "<none>" << "<none>";
        QTest::newRow("dot only in the folder") << QByteArray("FFURL=/my.rec/out\n") << "<none>" << "<none>";
        QTest::newRow("empty folder") << QByteArray("FFURL=/out.mkv\n") << "<none>" << "<none>";
        QTest::newRow("already to file")
            << QByteArray("FFURL=/rec/out.mkv\nFFOutputToFile=false\n") << "<none>" << "<none>";
    }
    void ffmpegUrl()
    {
        QFETCH(QByteArray, advOut);
        QFETCH(QString, filePath);
        QFETCH(QString, extension);
        const QString folder = makeProfile(QStringLiteral("ffmpeg"), {{"basic.ini", "[AdvOut]\n" + advOut}});
        const QString before = iniValue(folder, "AdvOut", "FFURL");

        UpgradeProfileSettings();

        QCOMPARE(iniValue(folder, "AdvOut", "FFFilePath"), filePath);
        QCOMPARE(iniValue(folder, "AdvOut", "FFExtension"), extension);
        if (filePath == QLatin1String("<none>")) {
            QCOMPARE(iniValue(folder, "AdvOut", "FFURL"), before);
        } else {
            QCOMPARE(iniValue(folder, "AdvOut", "FFURL"), QStringLiteral("<none>"));
            QCOMPARE(iniValue(folder, "AdvOut", "FFOutputToFile"), QStringLiteral("true"));
        }
    }

    void reconnectMovesToOutput_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("reconnect");
        QTest::addColumn<QString>("retryDelay");
        QTest::addColumn<QString>("maxRetries");
        // [AdvOut] Reconnect=false RetryDelay=7, [SimpleOutput] MaxRetries=3 RetryDelay=2.
        QTest::newRow("advanced") << QByteArray("Advanced") << "false" << "7" << "<none>";
        QTest::newRow("simple") << QByteArray("Simple") << "<none>" << "2" << "3";
    }
    void reconnectMovesToOutput()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, reconnect);
        QFETCH(QString, retryDelay);
        QFETCH(QString, maxRetries);
        const QString folder = makeProfile(
            QStringLiteral("reconnect"),
            {{"basic.ini", "[Output]\nMode=" + mode +
                               "\n[AdvOut]\nReconnect=false\nRetryDelay=7\nEncoder=obs_x264\n"
                               "[SimpleOutput]\nMaxRetries=3\nRetryDelay=2\n"},
             {"streamEncoder.json", "{\"rate_control\":\"CBR\"}"}});

        UpgradeProfileSettings();

        QCOMPARE(iniValue(folder, "Output", "Reconnect"), reconnect);
        QCOMPARE(iniValue(folder, "Output", "RetryDelay"), retryDelay);
        QCOMPARE(iniValue(folder, "Output", "MaxRetries"), maxRetries);
        for (const char *section : {"AdvOut", "SimpleOutput"})
            for (const char *key : {"Reconnect", "RetryDelay", "MaxRetries"})
                QCOMPARE(iniValue(folder, section, key), QStringLiteral("<none>"));
        QCOMPARE(iniValue(folder, "AdvOut", "Encoder"), QStringLiteral("obs_x264"));
    }

    void encoderRateControl_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("encoder");
        QTest::addColumn<QByteArray>("json");       // empty: no file
        QTest::addColumn<QString>("rateControl");   // empty: the file is not written
        QTest::newRow("x264 vbr, unlimited buffer")
            << "streamEncoder.json" << QByteArray("obs_x264")
            << QByteArray(R"({"cbr":false,"use_bufsize":true,"buffer_size":0,"bitrate":2500})") << "CRF";
        QTest::newRow("x264 vbr, sized buffer")
            << "streamEncoder.json" << QByteArray("obs_x264")
            << QByteArray(R"({"cbr":false,"use_bufsize":true,"buffer_size":900})") << "VBR";
        QTest::newRow("x264 cbr") << "recordEncoder.json" << QByteArray("OBS_X264")
                                  << QByteArray(R"({"cbr":true})") << "CBR";
        QTest::newRow("x264 without file") << "recordEncoder.json" << QByteArray("obs_x264") << QByteArray()
                                           << "CBR";
        QTest::newRow("other encoder vbr") << "streamEncoder.json" << QByteArray("ffmpeg_nvenc")
                                           << QByteArray(R"({"cbr":false})") << "VBR";
        QTest::newRow("other encoder without file")
            << "streamEncoder.json" << QByteArray("ffmpeg_nvenc") << QByteArray() << QString();
        QTest::newRow("x264 with rate control") << "streamEncoder.json" << QByteArray("obs_x264")
                                                << QByteArray(R"({"rate_control":"ABR"})") << QString();
    }
    void encoderRateControl()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, encoder);
        QFETCH(QByteArray, json);
        QFETCH(QString, rateControl);
        const QByteArray key = file == QLatin1String("streamEncoder.json") ? "Encoder" : "RecEncoder";
        QMap<QString, QByteArray> files{{"basic.ini", "[AdvOut]\n" + key + "=" + encoder + "\n"}};
        if (!json.isEmpty())
            files.insert(file, json);
        const QString folder = makeProfile(QStringLiteral("encoder"), files);
        const QString path = folder + QLatin1Char('/') + file;
        if (!json.isEmpty())
            age(path);
        const QDateTime before = QFileInfo(path).lastModified();

        UpgradeProfileSettings();

        if (rateControl.isEmpty()) {
            QCOMPARE(QFileInfo::exists(path), !json.isEmpty());
            QCOMPARE(QFileInfo(path).lastModified(), before);
            QCOMPARE(readAll(path), json);
            return;
        }
        const QJsonObject settings = readJson(path);
        QCOMPARE(settings.value("rate_control").toString(), rateControl);
        QVERIFY(!settings.contains("cbr"));
        // The other settings stay.
        const QJsonObject original = QJsonDocument::fromJson(json).object();
        for (auto it = original.begin(); it != original.end(); ++it)
            if (it.key() != QLatin1String("cbr"))
                QCOMPARE(settings.value(it.key()), it.value());
    }

    void migratedProfileIsNotRewritten()
    {
        const QByteArray basic = "[Output]\nMode=Advanced\nReconnect=false\nRetryDelay=7\n"
                                 "[AdvOut]\nFFOutputToFile=true\nFFFilePath=/rec\nFFExtension=mkv\n"
                                 "Encoder=obs_x264\nRecEncoder=obs_x264\n";
        const QByteArray stream = R"({"rate_control":"CRF","use_bufsize":true,"buffer_size":0})";
        const QByteArray record = R"({"rate_control":"CBR","bitrate":6000})";
        const QString folder = makeProfile(
            QStringLiteral("migrated"),
            {{"basic.ini", basic}, {"streamEncoder.json", stream}, {"recordEncoder.json", record}});
        QMap<QString, QDateTime> times;
        for (const QString name : {"basic.ini", "streamEncoder.json", "recordEncoder.json"}) {
            age(folder + QLatin1Char('/') + name);
            times.insert(name, QFileInfo(folder + QLatin1Char('/') + name).lastModified());
        }

        UpgradeProfileSettings();

        for (auto it = times.cbegin(); it != times.cend(); ++it)
            QCOMPARE(QFileInfo(folder + QLatin1Char('/') + it.key()).lastModified(), it.value());
        QCOMPARE(readAll(folder + "/basic.ini"), basic);
        QCOMPARE(readAll(folder + "/streamEncoder.json"), stream);
        QCOMPARE(readAll(folder + "/recordEncoder.json"), record);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);
    }

    void strayEntriesAreSkipped()
    {
        QDir(profilesRoot()).removeRecursively();
        QDir().mkpath(profilesRoot());
        // A file where a profile folder would be, and a folder without basic.ini.
        QFile stray(profilesRoot() + "/notes.txt");
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.write("not a profile");
        stray.close();
        const QString empty = makeProfile(QStringLiteral("empty"), {});
        const QString real = makeProfile(QStringLiteral("real"), {{"basic.ini", "[AdvOut]\nFFURL=/rec/a.mp4\n"}});

        UpgradeProfileSettings();

        QCOMPARE(readAll(profilesRoot() + "/notes.txt"), QByteArray("not a profile"));
        QVERIFY(QDir(empty).isEmpty());
        QCOMPARE(iniValue(real, "AdvOut", "FFFilePath"), QStringLiteral("/rec"));
        QCOMPARE(QDir(profilesRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({"empty", "notes.txt", "real"}));
    }
};

TVC_TEST_GUILESS_MAIN(tst_profile_upgrade)

#include "tst_profile_upgrade.moc"
