/*
 * Makes a rounded copy of an image file at a requested size and records it with the platform. The
 * thread takes queued jobs and unpacks each one for the processor, which loads, scales, clips and
 * saves the picture. Registration comes last, so a step that fails leaves the image unregistered.
 */
#include "TVCKeltoShoppingImageScaleProcessor.h"

#include "TVCDpiHelper.h"
#include "TVCPlatformKeltoShoppingLIVE.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

void TVCKeltoShoppingImageScaleProcessor::process(TVCPlatformKeltoShoppingLIVE *platform, double dpi,
                                                  const QString &imagePath, const QSize &size)
{
    if (!platform || imagePath.isEmpty() || size.isEmpty())
        return;
    QString known;
    // An image that is already registered ends here, before its file is decoded.
    if (platform->findScaledImagePath(known, imagePath))
        return;
    QImage source(imagePath);
    if (source.isNull())
        return;
    // The aspect ratio is ignored, so the copy has exactly the requested size: 400x200 asked as
    // 100x100 gives 100x100.
    const QImage scaled = source.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage rounded(scaled.size(), QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    {
        QPainter painter(&rounded);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const double radius = TVCDpiHelper::calculate(dpi, 4.0);
        QPainterPath path;
        path.addRoundedRect(QRectF(rounded.rect()), radius, radius, Qt::AbsoluteSize);
        painter.setClipPath(path, Qt::ReplaceClip);
        painter.drawImage(rounded.rect(), scaled);
    }
    const QString scaledPath = TVCPlatformKeltoShoppingLIVE::getScaledImagePath(imagePath);
    QSaveFile file(scaledPath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QByteArray format = QFileInfo(imagePath).suffix().toLower().toLatin1();
    QImageWriter writer(&file, format.isEmpty() ? QByteArray("png") : format);
    if (!writer.write(rounded) || !file.commit())
        return;
    platform->addScaledImage(imagePath, scaledPath);
}

void TVCTVCKeltoShoppingLIVEImageScaleThread::process()
{
    while (running) {
        TVCKeltoShoppingImageScaleJob job;
        // running is read again after the take, so a job taken while the thread stops is dropped.
        if (!takeJob(job) || !running)
            continue;
        processor()->process(std::get<0>(job), std::get<1>(job), std::get<2>(job), std::get<3>(job));
    }
}
