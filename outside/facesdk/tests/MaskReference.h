#pragma once
// Test frames made of the test photographs and the reference silhouette of each (a PNG beside
// these tests: the person traced by hand, its edge refined within a few pixels of the trace by
// GrabCut on the full-size photograph and checked by eye; grey where a held thing is neither
// the person nor the background, the astronaut's helmet and the camcorder), and the
// intersection over union of a mask with it. The face and mask tests of the SDK and of the
// renderer share them.

#include "TestPaths.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <cstdint>

namespace mask_reference {

inline QImage photo(const QString &name)
{
    return QImage(QStringLiteral(FACESDK_PICTURES "/") + name).convertToFormat(QImage::Format_ARGB32);
}

// White where the photograph shows the person, grey where it counts as neither.
inline QImage silhouette(const QString &photoName)
{
    const QString base = photoName.left(photoName.lastIndexOf('.'));
    return QImage(tvc::test::treePath(FACESDK_SILHOUETTES "/") + base + QStringLiteral(".png"))
        .convertToFormat(QImage::Format_Grayscale8);
}

struct Frame {
    QImage picture;   // ARGB32
    QImage reference; // Grayscale8, 255 = person
};

// The photograph drawn into `place` of a frame of `size` over a plain ground; the silhouette
// drawn the same way. Parts of `place` outside the frame are cut off.
inline Frame compose(const QString &photoName, QSize size, QRect place, QColor ground)
{
    Frame f;
    f.picture = QImage(size, QImage::Format_ARGB32);
    f.picture.fill(ground);
    {
        QPainter p(&f.picture);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(place, photo(photoName));
    }
    f.reference = QImage(size, QImage::Format_Grayscale8);
    f.reference.fill(0);
    {
        QPainter p(&f.reference);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(place, silhouette(photoName));
    }
    return f;
}

// A second photograph (red and blue swapped, so that the two are told apart) into `second` of
// a composed frame, and its silhouette into the reference.
inline void addSecond(Frame &f, const QString &photoName, QRect second)
{
    {
        QPainter p(&f.picture);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(second, photo(photoName).rgbSwapped());
    }
    QPainter p(&f.reference);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(second, silhouette(photoName));
}

// Intersection over union of a mask (at or above 128: person) with the reference (at or above
// 160 the person, at or below 96 the background, between them, the grey parts and the scaled
// edge, neither); the mask is sampled at the reference's pixels when its size differs.
inline double intersectionOverUnion(const std::uint8_t *mask, int width, int height, int stride, const QImage &reference)
{
    if (!mask || width <= 0 || height <= 0)
        return 0.0;
    long long inter = 0, uni = 0;
    for (int y = 0; y < reference.height(); ++y) {
        const uchar *ref = reference.constScanLine(y);
        const std::uint8_t *row = mask + static_cast<long long>(y * height / reference.height()) * stride;
        for (int x = 0; x < reference.width(); ++x) {
            if (ref[x] > 96 && ref[x] < 160)
                continue;
            const bool a = row[x * width / reference.width()] >= 128;
            const bool b = ref[x] >= 160;
            inter += a && b;
            uni += a || b;
        }
    }
    return uni > 0 ? double(inter) / double(uni) : 1.0;
}

} // namespace mask_reference
