#pragma once
// Rounds a schedule's standby image to the thumbnail's size, once per image file, on the live-info
// dialog's scale thread; TVCTVCKeltoShoppingLIVEImageScaleThread runs it.

#include "TVCResourcesProcessThread.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <tuple>

class TVCPlatformKeltoShoppingLIVE;

class TVCKeltoShoppingImageScaleProcessor : public QObject {
    Q_OBJECT

public:
    // Reads and paints with QImage only (QPixmap belongs to the main thread) and writes the copy
    // through a temporary file, so a reader never sees a half-written one.
    void process(TVCPlatformKeltoShoppingLIVE *platform, double dpi, const QString &imagePath, const QSize &size);
};

using TVCKeltoShoppingImageScaleJob = std::tuple<TVCPlatformKeltoShoppingLIVE *, double, QString, QSize>;

class TVCTVCKeltoShoppingLIVEImageScaleThread
    : public TVCResourcesProcessThread<TVCKeltoShoppingImageScaleProcessor, TVCKeltoShoppingImageScaleJob> {
public:
    TVCTVCKeltoShoppingLIVEImageScaleThread() = default;
    ~TVCTVCKeltoShoppingLIVEImageScaleThread() override { stop(); }

protected:
    void process() override;
};
