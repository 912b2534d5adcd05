// TLS peers are verified: a server with a certificate nobody trusts is refused before any
// request goes out.

#include "NetTestSupport.h"
#include "TestEnvironment.h"

#include "application.h"
#include "libnetclient.h"

#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace tvc::http;

namespace {

// Accepts TLS connections with a self-signed certificate and counts the bytes that arrive
// decrypted (there should be none).
class SelfSignedServer : public QTcpServer {
public:
    // The certificate and key have to be set before a client connects, because each accepted
    // socket takes its copy in incomingConnection().
    QSslCertificate certificate;
    QSslKey key;
    int handshakes = 0;
    qint64 plaintextBytes = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // This override creates the TLS socket itself in place of the plain one QTcpServer would
        // make. As a child of the server, a socket that never disconnects is still deleted with
        // it.
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        connect(socket, &QSslSocket::encrypted, this, [this] { ++handshakes; });
        // On an encrypted socket readyRead delivers decrypted data, so handshake traffic is not
        // counted, only what the client sends as content.
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { plaintextBytes += socket->readAll().size(); });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // The server side of the handshake starts last, since it needs the descriptor, certificate
        // and key to be in place.
        socket->startServerEncryption();
    }
};

} // namespace

class TlsTest : public QObject {
    Q_OBJECT

private slots:
    void untrustedCertificateIsRefused()
    {
        // The set-up installs both.
        QVERIFY2(QSslSocket::supportsSsl(), "no TLS backend (libssl)");
        const QString openssl = QStandardPaths::findExecutable("openssl");
        QVERIFY2(!openssl.isEmpty(), "openssl is not installed: it makes the certificate");
        QTemporaryDir dir;
        QProcess make;
        // -nodes leaves the key without a passphrase so that QSslKey can read it, and -subj
        // supplies the name openssl would otherwise ask for.
        make.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                             "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
        QVERIFY(make.waitForFinished(30000) && make.exitCode() == 0);

        SelfSignedServer server;
        QFile certFile(dir.filePath("cert.pem"));
        QFile keyFile(dir.filePath("key.pem"));
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        server.certificate = QSslCertificate(&certFile);
        server.key = QSslKey(&keyFile, QSsl::Rsa);
        QVERIFY(!server.certificate.isNull() && !server.key.isNull());
        // Port 0 lets the system choose a free port, which the URL below reads back.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));

        const QUrl url(QStringLiteral("https://127.0.0.1:%1/secret").arg(server.serverPort()));
        // The request carries a body, so a client that went on after the failed check would leave
        // bytes for the server to count.
        const auto outcome = tvc::test::exchange(Request().url(url).body("x").method(Method::Post), 15000);
        QVERIFY(outcome);
        QVERIFY(outcome->failed);
        QCOMPARE(outcome->error, QNetworkReply::SslHandshakeFailedError);
        // A status of 0 means that no HTTP answer was ever read.
        QCOMPARE(outcome->statusCode, 0);
        // The server lives on this thread and needs its event loop to run; the short spin lets
        // late bytes be counted before the final check.
        tvc::test::spin(100);
        QCOMPARE(server.plaintextBytes, 0);
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, TlsTest)
#include "tst_tls.moc"
