#include "PictureChecks.h"

#include <QColor>

#include <zbar.h>

#include <algorithm>

namespace tvc::test {

QByteArray decodeQr(const QImage &image)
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

bool isColourful(const QImage &image)
{
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8) {
            const QColor c = image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 120)
                return true;
        }
    return false;
}

} // namespace tvc::test
