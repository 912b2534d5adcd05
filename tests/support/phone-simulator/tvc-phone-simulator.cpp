// A phone for trying the phone source by hand: it reads the source's QR code from a screenshot
// (or takes its control port), pairs under a name, asks for its stream and pushes a 1280x720 test
// picture with a tone until it is stopped or the push ends.
#include "PhoneSimulator.h"
#include "PictureChecks.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <csignal>

namespace {

// The control port of the first QR code in the picture; 0 when none is found.
quint16 portFromQr(const QString &path)
{
    const QImage image(path);
    if (image.isNull())
        return 0;
    const QByteArray payload = tvc::test::decodeQr(image);
    const QJsonArray ends = QJsonDocument::fromJson(payload).object().value(QStringLiteral("endInfos")).toArray();
    return ends.isEmpty() ? 0 : quint16(ends.at(0).toObject().value(QStringLiteral("port")).toInt());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Pairs with a phone source and pushes a test stream."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("port"), QStringLiteral("The control port of the source's QR code."),
                                 QStringLiteral("[port]"));
    parser.addOption({QStringLiteral("qr"), QStringLiteral("A screenshot that shows the source's QR code."),
                      QStringLiteral("image")});
    parser.addOption({QStringLiteral("name"), QStringLiteral("The phone's name."), QStringLiteral("name"),
                      QStringLiteral("Test Phone")});
    // ffmpeg publishes from 127.0.0.1, and only the paired address may publish.
    parser.addOption({QStringLiteral("bind"), QStringLiteral("The phone's loopback address."), QStringLiteral("address"),
                      QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("How long to push."), QStringLiteral("seconds"),
                      QStringLiteral("600")});
    parser.process(app);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const quint16 port = parser.isSet(QStringLiteral("qr")) ? portFromQr(parser.value(QStringLiteral("qr")))
                                                            : quint16(parser.positionalArguments().value(0).toUInt());
    if (!port) {
        err << "A control port is needed: --qr with a screenshot of the QR code, or the port of its payload.\n";
        return 2;
    }
    tvc::test::PhoneSimulator phone;
    if (!phone.connectTo(parser.value(QStringLiteral("bind")), port)) {
        err << "No control server answers on port " << port << ".\n";
        return 1;
    }
    out << "Answer \"Allow\" in the studio's question." << Qt::endl;
    if (!phone.pair(parser.value(QStringLiteral("name")), 40000)) {
        err << "The studio refused the pairing, or no one answered its question.\n";
        return 1;
    }
    const QString url = phone.requestStream();
    if (url.isEmpty()) {
        err << "The studio gave no stream address.\n";
        return 1;
    }
    out << "Pushing to " << url << Qt::endl;
    if (!phone.startPush(url, parser.value(QStringLiteral("seconds")).toInt(), QStringLiteral("1280x720")))
        return 1;
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    QObject::connect(&phone.pusher, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &app,
                     &QCoreApplication::quit);
    app.exec();
    phone.stopPush();
    return 0;
}
