/*
 * Checks the helpers that build a path below the application folder and that read and save the
 * update messages in an ini file. The updates folder is removed before each test, so what a read
 * finds there was put there by that test. Some tests write the ini text by hand or open the file
 * with QSettings, which pins the format on disk apart from the helpers; the last one goes through
 * both helpers, save and then read.
 */
#include "TestEnvironment.h"

#include "TVCCommonFunc.h"
#include "TVCResCommonFuns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

const QStringList kUpdateKeys = {"UpdateResult", "UpdateIsForceUpdate", "UpdateVersion", "UpdateFileUrl",
                                 "UpdateInfoUrl"};

QString updatesFolder()
{
    // Joined by hand, because tvc_app_location_sub_path would create the folder, and
    // readWithoutFile must first see it missing.
    return TVCResCommonFuns::getAppLocationPath() + "/updates";
}

QString updateFile()
{
    return updatesFolder() + "/update.ini";
}

} // namespace

class TestCommonFunctions : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row; a folder that is already
    // missing does no harm.
    void init()
    {
        QDir(updatesFolder()).removeRecursively();
    }

    void subPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("expectedTail");

        QTest::newRow("no sub-name") << "updates" << "" << "/updates";
        QTest::newRow("file in folder") << "updates" << "update.ini" << "/updates/update.ini";
        QTest::newRow("nested folder") << "cache/images" << "a/b" << "/cache/images/a/b";
    }
    void subPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, sub);
        QFETCH(QString, expectedTail);

        const QString location = TVCResCommonFuns::getAppLocationPath();
        // Only the first part is cut out, so "cache/images" removes the whole "cache" tree and
        // both levels have to be made again.
        QDir(location + "/" + folder.section('/', 0, 0)).removeRecursively();

        QCOMPARE(tvc_app_location_sub_path(folder, sub), location + expectedTail);
        // The folder is made with its parents; the sub-name is only appended.
        QVERIFY(QFileInfo(location + "/" + folder).isDir());
        // With an empty sub-name the path is the folder itself, which does exist by now.
        if (!sub.isEmpty())
            QVERIFY(!QFileInfo::exists(location + "/" + folder + "/" + sub));
        // A second call on the existing folder gives the same text.
        QCOMPARE(tvc_app_location_sub_path(folder, sub), location + expectedTail);
    }

    void readWithoutFile()
    {
        QVERIFY(!QFileInfo::exists(updatesFolder()));

        const QVariantMap messages = tvc_read_update_messages(kUpdateKeys);

        QCOMPARE(messages.size(), kUpdateKeys.size());
        for (const QString &key : kUpdateKeys) {
            // value() also gives an invalid QVariant for a missing key, so only contains() proves
            // that the key was put into the map.
            QVERIFY2(messages.contains(key), qPrintable(key));
            QVERIFY2(!messages.value(key).isValid(), qPrintable(key));
        }
        // Reading creates the folder as a side effect, even with no file to read.
        QVERIFY(QFileInfo(updatesFolder()).isDir());
    }

    void readStoredValues()
    {
        QDir().mkpath(updatesFolder());
        QFile file(updateFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[UpdateMessageInfo]\nUpdateResult=2\nUpdateIsForceUpdate=true\nUpdateVersion=2.1.0\n"
                   "[Other]\nUpdateFileUrl=http://elsewhere/\n");
        file.close();

        // Six keys are asked for, with "UpdateResult" twice; the map holds one entry per key, so
        // five come back.
        const QVariantMap messages = tvc_read_update_messages(kUpdateKeys + QStringList{"UpdateResult"});

        QCOMPARE(messages.size(), kUpdateKeys.size());
        QCOMPARE(messages.value("UpdateResult").toInt(), 2);
        QCOMPARE(messages.value("UpdateIsForceUpdate").toBool(), true);
        QCOMPARE(messages.value("UpdateVersion").toString(), QString("2.1.0"));
        // Only the group "UpdateMessageInfo" counts.
        QVERIFY(!messages.value("UpdateFileUrl").isValid());
        QVERIFY(!messages.value("UpdateInfoUrl").isValid());
    }

    void saveKeepsOtherKeys()
    {
        QDir().mkpath(updatesFolder());
        QFile file(updateFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[UpdateMessageInfo]\nUpdateResult=1\nUpdateVersion=3.0.0\n");
        file.close();

        // The saved key is not yet in the file, and the two that are there must survive the write.
        tvc_save_update_messages({{"UpdateNextVersionInfo", "3.0.0"}});

        // Written to disk at once: a fresh reader of the file sees every key.
        QSettings fresh(updateFile(), QSettings::IniFormat);
        // Without the group the lookups would go to the top level and find nothing.
        fresh.beginGroup("UpdateMessageInfo");
        QCOMPARE(fresh.value("UpdateNextVersionInfo").toString(), QString("3.0.0"));
        QCOMPARE(fresh.value("UpdateResult").toInt(), 1);
        QCOMPARE(fresh.value("UpdateVersion").toString(), QString("3.0.0"));
    }

    void saveThenRead()
    {
        // init() has removed the folder, so this save starts with neither folder nor file.
        tvc_save_update_messages({{"UpdateResult", 3}, {"UpdateIsForceUpdate", false}, {"UpdateInfoUrl", "http://x/y"}});

        const QVariantMap messages = tvc_read_update_messages(kUpdateKeys);

        QCOMPARE(messages.value("UpdateResult").toInt(), 3);
        QCOMPARE(messages.value("UpdateIsForceUpdate").toBool(), false);
        QCOMPARE(messages.value("UpdateInfoUrl").toString(), QString("http://x/y"));
        QVERIFY(!messages.value("UpdateVersion").isValid());
    }
};

TVC_TEST_MAIN(TestCommonFunctions)
#include "tst_common_functions.moc"
