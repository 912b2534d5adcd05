// The connection QR code: the exact payload for injected addresses, its image read back by zbar,
// and no control server when the PC has no usable address.
#include "PictureChecks.h"
#include "TestEnvironment.h"
#include "ConnectionsManager.h"
#include "TVCQRCode.h"

#include <QGuiApplication>
#include <QtTest>

// Checks the connection QR code from payload text to rendered image, with a ConnectionsManager on
// the test's own thread. buildQrPayload combines the injected addresses with the port of the
// manager's server for the key. The address provider is static and outlives each manager, so each
// test installs its own before building anything, and interfaceFilter clears it.
class TestQrCode : public QObject {
    Q_OBJECT
private slots:
    void payloadAndImage()
    {
        ConnectionsManager manager;
        ConnectionsManager::setAddressProvider([] { return QStringList {"192.168.1.20"}; });
        const QByteArray payload = buildQrPayload("qr-source", &manager);
        const quint16 port = manager.serverPortFor("qr-source");
        QVERIFY(port != 0);
        QCOMPARE(payload, QByteArray("{\n    \"endInfos\": [\n        {\n            \"host\": \"192.168.1.20\",\n"
                                     "            \"port\": ") +
                              QByteArray::number(port) + "\n        }\n    ]\n}\n");
        const QImage image = buildQrImage(payload);
        QCOMPARE(image.size(), QSize(1440, 500));
        QCOMPARE(image.pixelColor(545, 50), QColor(Qt::white));
        QCOMPARE(tvc::test::decodeQr(image), payload);

        ConnectionsManager::setAddressProvider([] { return QStringList {"192.168.1.20", "10.1.2.3"}; });
        const QByteArray two = buildQrPayload("qr-source", &manager);
        QVERIFY(two.indexOf("192.168.1.20") < two.indexOf("10.1.2.3"));
        // One server answers for both addresses, so the same port stands in each entry.
        QCOMPARE(two.count(QByteArray::number(port)), 2);
        QCOMPARE(tvc::test::decodeQr(buildQrImage(two)), two);
    }

    void noAddress()
    {
        ConnectionsManager manager;
        ConnectionsManager::setAddressProvider([] { return QStringList(); });
        QCOMPARE(buildQrPayload("nobody", &manager), QByteArray("{\n}\n"));
        // Building a payload without addresses starts no server as a side effect; the server
        // appears only once serverPortFor asks for it below.
        QVERIFY(!manager.hasServer("nobody"));
        QVERIFY(manager.serverPortFor("nobody") != 0);
        QVERIFY(manager.hasServer("nobody"));
        // Even the empty payload gives an image, so a caller does not get a null one here.
        QVERIFY(!buildQrImage("{\n}\n").isNull());
    }

    // The interfaces' own list never offers loopback.
    void interfaceFilter()
    {
        ConnectionsManager::setAddressProvider({});
        for (const QString &address : ConnectionsManager::interfaceAddresses())
            QVERIFY2(!address.startsWith("127."), qPrintable(address));
    }
};

TVC_TEST_MAIN_APP(QGuiApplication, TestQrCode)
#include "tst_qr_code.moc"
