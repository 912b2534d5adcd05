/*
 * Judges a picture by its pixels alone, either as grey levels handed to zbar or as the colour
 * spread of sampled points.
 */
#include "PictureChecks.h"

#include <QColor>

#include <zbar.h>

#include <algorithm>

namespace tvc::test {

QByteArray decodeQr(const QImage &image)
{
    // Pixel by pixel on this thread: Qt converts a large image in parts on its thread pool.
    QByteArray pixels;
    pixels.reserve(image.width() * image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels.append(char(qGray(image.pixel(x, y))));
    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // Y800 is one grey byte per pixel with unpadded rows: 320 x 240 gives 76800 bytes. pixels must
    // outlive zimage, which only refers to them.
    zbar::Image zimage(unsigned(image.width()), unsigned(image.height()), "Y800", pixels.constData(),
                       unsigned(pixels.size()));
    if (scanner.scan(zimage) <= 0)
        return {};
    return QByteArray::fromStdString(zimage.symbol_begin()->get_data());
}

bool isColourful(const QImage &image)
{
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8) {
            const QColor c = image.pixelColor(x, y);
            // (200, 90, 70) spreads 130 and counts; grey spreads 0, and exactly 120 is not enough.
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 120)
                return true;
        }
    return false;
}

} // namespace tvc::test
