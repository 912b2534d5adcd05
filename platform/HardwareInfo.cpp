#include "HardwareInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

namespace tvc::platform {

namespace {

// The value after the first "key<spaces>:" line of a /proc text file.
QString procValue(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed() == key)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

quint16 hexId(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    QByteArray text = file.readAll().trimmed(); // "0x8086"
    if (text.startsWith("0x"))
        text = text.mid(2);
    const uint value = text.toUInt(&ok, 16);
    return ok && value <= 0xffff ? quint16(value) : 0;
}

bool isSoftwareRenderer(const QString &driver)
{
    // Kernel renderers without hardware, the counterparts of a basic render driver.
    static const QStringList software = {QStringLiteral("vgem"), QStringLiteral("vkms"), QStringLiteral("simpledrm"),
                                         QStringLiteral("efidrm"), QStringLiteral("vesadrm")};
    return software.contains(driver);
}

} // namespace

QString processorName(const QString &cpuinfo)
{
    return procValue(cpuinfo, QStringLiteral("model name"));
}

quint64 totalMemoryMiB(const QString &meminfo)
{
    // "MemTotal:  16303456 kB"
    const QString value = procValue(meminfo, QStringLiteral("MemTotal")).section(QLatin1Char(' '), 0, 0);
    return value.toULongLong() / 1024;
}

QString defaultPciIdsPath()
{
    for (const char *path : {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids", "/usr/share/pci.ids"}) {
        if (QFileInfo::exists(QLatin1String(path)))
            return QLatin1String(path);
    }
    return {};
}

QString pciDeviceName(const QString &pciIds, quint16 vendorId, quint16 deviceId)
{
    QFile file(pciIds);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // "vvvv  Vendor" at the start of a line, "\tdddd  Device" below it; the file is UTF-8.
    const QByteArray vendorKey = QByteArray::number(vendorId, 16).rightJustified(4, '0');
    const QByteArray deviceKey = '\t' + QByteArray::number(deviceId, 16).rightJustified(4, '0');
    QString vendor;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (line.startsWith('#') || line.trimmed().isEmpty())
            continue;
        if (vendor.isEmpty()) {
            if (line.startsWith(vendorKey) && line.size() > 4 && line.at(4) == ' ')
                vendor = QString::fromUtf8(line.mid(4)).trimmed();
            continue;
        }
        if (line.at(0) != '\t')
            return {}; // the next vendor: the device is not listed
        if (line.startsWith(deviceKey) && line.size() > 5 && line.at(5) == ' ')
            return vendor + QLatin1Char(' ') + QString::fromUtf8(line.mid(5)).trimmed();
    }
    return {};
}

QList<GraphicsAdapter> graphicsAdapters(const QString &drmFolder, const QString &pciIds)
{
    QStringList cards;
    // "card0" is a device, "card0-HDMI-A-1" one of its connectors.
    for (const QString &name : QDir(drmFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        if (name.startsWith(QLatin1String("card")) && name.size() > 4 && !name.contains(QLatin1Char('-')))
            cards << name;
    }
    std::sort(cards.begin(), cards.end(), [](const QString &a, const QString &b) {
        return a.mid(4).toInt() < b.mid(4).toInt();
    });
    const QString ids = pciIds.isEmpty() ? defaultPciIdsPath() : pciIds;
    QList<GraphicsAdapter> adapters;
    for (const QString &card : cards) {
        const QString device = drmFolder + QLatin1Char('/') + card + QStringLiteral("/device");
        GraphicsAdapter adapter;
        adapter.driver = QFileInfo(QFileInfo(device + QStringLiteral("/driver")).symLinkTarget()).fileName();
        adapter.vendorId = hexId(device + QStringLiteral("/vendor"));
        adapter.deviceId = hexId(device + QStringLiteral("/device"));
        if (adapter.vendorId == 0 || isSoftwareRenderer(adapter.driver))
            continue;
        adapter.name = pciDeviceName(ids, adapter.vendorId, adapter.deviceId);
        if (adapter.name.isEmpty())
            adapter.name = QStringLiteral("PCI %1:%2")
                               .arg(adapter.vendorId, 4, 16, QLatin1Char('0'))
                               .arg(adapter.deviceId, 4, 16, QLatin1Char('0'));
        adapters << adapter;
    }
    return adapters;
}

} // namespace tvc::platform
