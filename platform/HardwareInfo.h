#pragma once
// The machine's processor, memory and graphics devices, read from /proc and /sys: one reader for
// every program that reports them.

#include "tvcplatform_global.h"

#include <QList>
#include <QString>

namespace tvc::platform {

// "model name" of the first processor in cpuinfo; empty when there is none.
TVCPLATFORM_API QString processorName(const QString &cpuinfo = QStringLiteral("/proc/cpuinfo"));
// MemTotal of meminfo in MiB (rounded down); 0 when it cannot be read.
TVCPLATFORM_API quint64 totalMemoryMiB(const QString &meminfo = QStringLiteral("/proc/meminfo"));

struct GraphicsAdapter {
    QString name;   // "<vendor> <device>" from pci.ids, else "PCI <vendor id>:<device id>"
    QString driver; // the kernel driver's name
    quint16 vendorId = 0;
    quint16 deviceId = 0;
};

// The PCI display devices of the DRM folder, in card order. Devices without a PCI function
// (firmware frame buffers) and the kernel's software renderers are left out.
TVCPLATFORM_API QList<GraphicsAdapter> graphicsAdapters(const QString &drmFolder = QStringLiteral("/sys/class/drm"),
                                                        const QString &pciIds = QString());
// The device's name in a pci.ids file ("" when either id is not listed).
TVCPLATFORM_API QString pciDeviceName(const QString &pciIds, quint16 vendorId, quint16 deviceId);
// The first pci.ids of the usual places; empty when none is installed.
TVCPLATFORM_API QString defaultPciIdsPath();

} // namespace tvc::platform
