#pragma once
// Readings of pictures the tests take from sources and screens.

#include <QByteArray>
#include <QImage>

namespace tvc::test {

// The text of the first QR code zbar finds in the picture; empty when it reads none.
QByteArray decodeQr(const QImage &image);

// Whether a pixel of an 8-pixel grid has channels more than 120 apart: a colourful test picture
// (ffmpeg's testsrc2) rather than a grey placeholder.
bool isColourful(const QImage &image);

} // namespace tvc::test
