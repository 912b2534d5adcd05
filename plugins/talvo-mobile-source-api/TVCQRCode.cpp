/*
 * Turns a source's uuid into a JSON payload that lists each available address with the source's
 * control port, and draws such a payload as a QR code above a line of tip text. The two steps are
 * separate, so the caller can keep the payload beside its image. Nothing is cached here but the
 * translated tip.
 */
#include "TVCQRCode.h"

#include "ConnectionsManager.h"

#include <QCoreApplication>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTextOption>

#include <qrencode.h>

#include <memory>

QByteArray buildQrPayload(const QString &uuid, ConnectionsManager *manager)
{
    if (!manager)
        manager = ConnectionsManager::instance();
    const QStringList addresses = manager->availableAddresses();
    // Without addresses the payload is an empty JSON object with no endInfos key, which still
    // encodes as a QR code.
    if (addresses.isEmpty())
        return QJsonDocument(QJsonObject()).toJson(QJsonDocument::Indented);
    QJsonArray endInfos;
    for (const QString &address : addresses) {
        QJsonObject endInfo;
        endInfo.insert(QStringLiteral("host"), address);
        endInfo.insert(QStringLiteral("port"), int(manager->serverPortFor(uuid)));
        endInfos.append(endInfo);
    }
    QJsonObject payload;
    payload.insert(QStringLiteral("endInfos"), endInfos);
    return QJsonDocument(payload).toJson(QJsonDocument::Indented);
}

static const QString &tipText()
{
    // Translated once, on first use; a translator installed later does not change it.
    static const QString tip = QCoreApplication::translate("QObject", "QRCode.tips");
    return tip;
}

QImage buildQrImage(const QByteArray &payload)
{
    QImage canvas(1440, 500, QImage::Format_RGB888);
    canvas.fill(Qt::white);
    // Version 4 is only the minimum: the library picks a larger symbol for a longer payload. The
    // pointer frees the symbol on every return path.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(payload.constData(), 4, QR_ECLEVEL_L, QR_MODE_8, 1), &QRcode_free);
    if (!code)
        return QImage();
    const int width = code->width;
    QImage symbol(width, width, QImage::Format_Mono);
    symbol.fill(1);
    symbol.setColor(0, qRgb(0, 0, 0));
    symbol.setColor(1, qRgb(255, 255, 255));
    // The lowest bit of each module byte tells dark from light; the other bits carry layout
    // details and are masked off. Dark modules take colour 0, black.
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x)
            if (code->data[y * width + x] & 1)
                symbol.setPixel(x, y, 0);

    QPainter painter(&canvas);
    // The 360 pixel square is centred, (1440 - 360) / 2 = 540, and the symbol sits 16 pixels
    // inside it, which leaves the white margin scanners need.
    painter.fillRect(QRect(540, 44, 360, 360), Qt::white);
    painter.drawImage(QRect(556, 60, 328, 328), symbol);

    const QString tip = tipText();
    // The wording of the translated tip picks the font: a text containing "install" is taken as
    // English.
    QFont font(tip.contains(QLatin1String("install"), Qt::CaseInsensitive) ? QStringLiteral("Segoe UI")
                                                                            : QStringLiteral("Malgun Gothic"));
    font.setPixelSize(28);
    font.setWeight(75);
    font.setFixedPitch(true);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferQuality));
    QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
    option.setWrapMode(QTextOption::WordWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(QColor(0x7C, 0x7C, 0x7C));
    painter.drawText(QRectF(0, 420, 1440, 80), tip, option);
    painter.end();
    return canvas.copy();
}
