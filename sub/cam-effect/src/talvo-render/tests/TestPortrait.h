#pragma once
// The face SDK's test portrait, as a picture of the tests' GPU.

#include "RenderTestGpu.h"

#include <QImage>

#include <cstring>

inline QImage portrait()
{
    return QImage(QStringLiteral(FACESDK_PICTURES "/astronaut.png")).convertToFormat(QImage::Format_ARGB32);
}

// An ARGB32 image's rows as a picture.
inline Picture fromImage(const QImage &img)
{
    Picture p(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(p.px.data() + y * p.w * 4, img.constScanLine(y), size_t(p.w) * 4);
    return p;
}
