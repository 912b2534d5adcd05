// The machine's processor, memory and graphics devices over fixture /proc files and a /sys/class/drm
// tree with its pci.ids.
#include "HardwareInfo.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tvc::platform;

namespace {

// Makes the missing parent folders too. A failed QVERIFY here leaves only this helper: the failure
// is recorded, but the calling test runs on.
void writeFile(const QString &path, const QByteArray &content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TstHardwareInfo : public QObject {
    Q_OBJECT
private slots:
    void processorAndMemory();
    void adapters();
};

void TstHardwareInfo::processorAndMemory()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("cpuinfo"), "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) "
                                       "i7-8550U CPU @ 1.80GHz\n\nprocessor\t: 1\nmodel name\t: second\n");
    writeFile(dir.filePath("meminfo"), "MemTotal:       16694752 kB\nMemFree:         1000000 kB\n");
    // Has no "model name" line, for which an empty name is expected below.
    writeFile(dir.filePath("cpuinfo-arm"), "processor\t: 0\nBogoMIPS\t: 48.00\n");
    // The first "model name" wins; the one of processor 1 is ignored.
    QCOMPARE(processorName(dir.filePath("cpuinfo")), QString("Intel(R) Core(TM) i7-8550U CPU @ 1.80GHz"));
    // 16694752 kB / 1024 = 16303.47, rounded down.
    QCOMPARE(totalMemoryMiB(dir.filePath("meminfo")), quint64(16303));
    QCOMPARE(processorName(dir.filePath("cpuinfo-arm")), QString());
    QCOMPARE(totalMemoryMiB(dir.filePath("missing")), quint64(0));
    // This machine's own files give an answer.
    QVERIFY(totalMemoryMiB() > 0);
}

void TstHardwareInfo::adapters()
{
    QTemporaryDir dir;
    const QString drm = dir.filePath("drm");
    const QString ids = dir.filePath("pci.ids");
    // Indentation carries the meaning: vendors have no tab, their devices one, subsystems two. The
    // subsystem line must not be taken for a device.
    writeFile(ids, "# comment\n8086  Intel Corporation\n\t5917  UHD Graphics 620\n\t\t1028 07a0  Dell subsystem\n"
                   "10de  NVIDIA Corporation\n\t1c8d  GP107M [GeForce GTX 1050 Mobile]\n1234  Technical Corp.\n"
                   "\t1111  QEMU Virtual Video Controller\n");
    const QString drivers = dir.filePath("drivers");
    // Builds one card as sysfs shows it: id files in the device folder, and a driver link whose
    // target's last path part is the driver's name. With an empty vendor no id files are written.
    const auto card = [&](const QString &name, const QByteArray &vendor, const QByteArray &device, const QString &driver) {
        const QString folder = drm + "/" + name + "/device";
        QVERIFY(QDir().mkpath(folder));
        if (!vendor.isEmpty()) {
            writeFile(folder + "/vendor", vendor + "\n");
            writeFile(folder + "/device", device + "\n");
        }
        QVERIFY(QDir().mkpath(drivers + "/" + driver));
        QVERIFY(QFile::link(drivers + "/" + driver, folder + "/driver"));
    };
    card("card0", "0x8086", "0x5917", "i915");
    // A connector of card0, not a card, so it must not add an entry.
    QVERIFY(QDir().mkpath(drm + "/card0-eDP-1"));
    card("card1", "0x10de", "0x1c8d", "nvidia");
    card("card2", "", "", "simpledrm");        // a firmware frame buffer: no PCI function
    card("card3", "0x0000", "0x0000", "vkms"); // a software renderer
    // Without a name in the list, the ids themselves are shown: "PCI 1af4:1050".
    card("card4", "0x1af4", "0x1050", "virtio-pci"); // not in pci.ids
    // Sorted as text, card10 would come before card4; the expected order is by number.
    card("card10", "0x10de", "0x1c8d", "nvidia");    // a second one of the same kind, after card4
    // A render node, which must not be counted as another adapter.
    QVERIFY(QDir().mkpath(drm + "/renderD128"));

    QStringList names;
    for (const GraphicsAdapter &adapter : graphicsAdapters(drm, ids))
        names << adapter.name + " / " + adapter.driver;
    // Four of the six cards remain: card2 has no ids and card3 has zero ids. The two equal NVIDIA
    // cards are both kept.
    QCOMPARE(names, (QStringList{"Intel Corporation UHD Graphics 620 / i915",
                                 "NVIDIA Corporation GP107M [GeForce GTX 1050 Mobile] / nvidia",
                                 "PCI 1af4:1050 / virtio-pci",
                                 "NVIDIA Corporation GP107M [GeForce GTX 1050 Mobile] / nvidia"}));
    // A device id listed under another vendor is not this vendor's.
    QCOMPARE(pciDeviceName(ids, 0x8086, 0x1111), QString());
    // A missing device folder gives an empty list.
    QVERIFY(graphicsAdapters(dir.filePath("none"), ids).isEmpty());
}

TVC_TEST_GUILESS_MAIN(TstHardwareInfo)
#include "tst_hardware_info.moc"
