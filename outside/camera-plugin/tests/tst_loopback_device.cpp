// The loopback device the output feeds: found by its label in sysfs, lowest number first.
#include "TestEnvironment.h"
#include "loopback-feeder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Each labelled-device case builds its own imitation of the sysfs folder in a temporary directory,
// so the result does not depend on the machine's cameras.
class TestLoopbackDevice : public QObject {
    Q_OBJECT

    static void device(const QString &root, const QString &node, const QByteArray &name)
    {
        QDir().mkpath(root + QLatin1Char('/') + node);
        QFile file(root + QLatin1Char('/') + node + QStringLiteral("/name"));
        file.open(QIODevice::WriteOnly);
        // The label ends in a newline, as sysfs attributes do; the search must leave it out for
        // "Talvo Cast" to match.
        file.write(name + '\n');
    }

private slots:
    void findsTheLabelledDevice_data()
    {
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<QList<QByteArray>>("names");
        QTest::addColumn<QString>("found");
        // QString() compares equal to the empty string that means no device was found.
        QTest::newRow("none") << QStringList{"video0"} << QList<QByteArray>{"Integrated Camera"} << QString();
        QTest::newRow("one") << QStringList{"video0", "video4"} << QList<QByteArray>{"Integrated Camera", "Talvo Cast"}
                             << QStringLiteral("/dev/video4");
        // As text "video10" sorts before "video2", so this row passes only if the numbers are
        // compared as numbers.
        QTest::newRow("lowest number") << QStringList{"video10", "video2"} << QList<QByteArray>{"Talvo Cast", "Talvo Cast"}
                                       << QStringLiteral("/dev/video2");
        QTest::newRow("label must match whole") << QStringList{"video1"} << QList<QByteArray>{"Talvo Cast 2"} << QString();
        // The label matches here, so only the node's name can rule it out.
        QTest::newRow("not a video node") << QStringList{"vbi0"} << QList<QByteArray>{"Talvo Cast"} << QString();
    }
    void findsTheLabelledDevice()
    {
        QFETCH(QStringList, nodes);
        QFETCH(QList<QByteArray>, names);
        QFETCH(QString, found);
        QTemporaryDir root;
        // Nodes and names pair up by index, so a row needs as many of one as of the other.
        for (int i = 0; i < nodes.size(); ++i)
            device(root.path(), nodes[i], names[i]);
        QCOMPARE(QString::fromStdString(LoopbackFeeder::findDevice(root.path().toStdString())), found);
    }

    void noSysfsFolder()
    {
        QCOMPARE(LoopbackFeeder::findDevice("/nonexistent/video4linux"), std::string());
    }
};

TVC_TEST_GUILESS_MAIN(TestLoopbackDevice)
#include "tst_loopback_device.moc"
