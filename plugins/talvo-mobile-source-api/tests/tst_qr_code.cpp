// The connection QR code: the exact payload for injected addresses, its image read back by zbar,
// and no control server when the PC has no usable address.
#include "TestEnvironment.h"
#include "ConnectionsManager.h"
#include "TVCQRCode.h"

#include <QGuiApplication>
#include <QtTest>

#include <zbar.h>

static QByteArray decode(const QImage &image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    for (int y = 0; y < gray.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(gray.constScanLine(y)), gray.width());
    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image zimage(unsigned(gray.width()), unsigned(gray.height()), "Y800", pixels.constData(),
                       unsigned(pixels.size()));
    if (scanner.scan(zimage) <= 0)
        return {};
    return QByteArray::fromStdString(zimage.symbol_begin()->get_data());
}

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
        QCOMPARE(decode(image), payload);

        ConnectionsManager::setAddressProvider([] { return QStringList {"192.168.1.20", "10.1.2.3"}; });
        const QByteArray two = buildQrPayload("qr-source", &manager);
        QVERIFY(two.indexOf("192.168.1.20") < two.indexOf("10.1.2.3"));
        QCOMPARE(two.count(QByteArray::number(port)), 2);
        QCOMPARE(decode(buildQrImage(two)), two);
    }

    void noAddress()
    {
        ConnectionsManager manager;
        ConnectionsManager::setAddressProvider([] { return QStringList(); });
        QCOMPARE(buildQrPayload("nobody", &manager), QByteArray("{\n}\n"));
        QVERIFY(!manager.hasServer("nobody"));
        QVERIFY(manager.serverPortFor("nobody") != 0);
        QVERIFY(manager.hasServer("nobody"));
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
