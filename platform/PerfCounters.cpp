/*
 * Reads process lists and resource figures from /proc. statFields parses a process's stat file and
 * is the gate for listProcesses, processReadable and readProcessSample: when it fails, the process
 * is skipped or reported as unreadable. readProcessGpuSample works separately, from the DRM text
 * in fdinfo. A sample takes several reads, so it is not a snapshot of one instant, and CPU ticks
 * and engine busy time are running totals that need two samples to give a rate.
 */
#include "PerfCounters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <set>

#include <unistd.h>

namespace tvc::platform {

namespace {

QString procPath(std::uint32_t pid, const char *leaf)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(leaf));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The fields of /proc/<pid>/stat after the command name, which may hold spaces and brackets.
bool statFields(std::uint32_t pid, QList<QByteArray> *fields, QByteArray *comm)
{
    const QByteArray stat = readAll(procPath(pid, "stat"));
    // The first opening and the last closing bracket enclose the name even when it has brackets
    // itself: "42 (a) b) S 1" gives comm "a) b", and the fields start at S.
    const int open = stat.indexOf('(');
    const int close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    if (comm)
        *comm = stat.mid(open + 1, close - open - 1);
    *fields = stat.mid(close + 2).simplified().split(' ');
    return fields->size() > 20;
}

// Returns bytes, or 0 when the key is absent. The colon test stops a key from matching a longer
// one; "RssAnon: 120 kB" gives 122880.
std::uint64_t kibField(const QByteArray &text, const char *key)
{
    const QByteArray k(key);
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith(k) && line.size() > k.size() && line.at(k.size()) == ':')
            return line.mid(k.size() + 1).trimmed().split(' ').value(0).toULongLong() * 1024;
    }
    return 0;
}

} // namespace

std::vector<std::uint32_t> listProcessIds()
{
    std::vector<std::uint32_t> ids;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        bool ok = false;
        // Only wholly numeric names are processes; entries such as "sys" fail the conversion.
        const std::uint32_t pid = name.toUInt(&ok);
        if (ok)
            ids.push_back(pid);
    }
    return ids;
}

bool listProcesses(std::vector<ProcessEntryInfo> *out)
{
    if (!QDir(QStringLiteral("/proc")).exists())
        return false;
    out->clear();
    for (const std::uint32_t pid : listProcessIds()) {
        QList<QByteArray> fields;
        QByteArray comm;
        // The process may have ended since the listing, which is no error.
        if (!statFields(pid, &fields, &comm))
            continue;
        ProcessEntryInfo info;
        info.pid = pid;
        info.parentPid = fields.at(1).toUInt();
        // The executable's own name; comm is cut at 15 characters, so it is only the fallback.
        const QString exe = QFileInfo(QFile::symLinkTarget(procPath(pid, "exe"))).fileName();
        // The exe link cannot be read for kernel threads or, without the rights, for other users'
        // processes.
        info.executableName = exe.isEmpty() ? QString::fromLocal8Bit(comm) : exe;
        out->push_back(info);
    }
    return true;
}

bool processReadable(std::uint32_t pid)
{
    QList<QByteArray> fields;
    return statFields(pid, &fields, nullptr);
}

bool readProcessSample(std::uint32_t pid, ProcessSample *out)
{
    QList<QByteArray> fields;
    if (!statFields(pid, &fields, nullptr))
        return false;
    ProcessSample sample;
    // Fields counted from the state (field 3 of stat): utime 14, stime 15, num_threads 20.
    sample.cpuTicks = fields.at(11).toULongLong() + fields.at(12).toULongLong();
    // The index is the stat field number minus 3, so 20 becomes 17.
    sample.threadCount = fields.at(17).toInt();
    // QDir::System is needed because links to sockets and pipes have no real target path and would
    // otherwise be left out. An unreadable fd folder counts as 0.
    sample.handleCount =
        static_cast<std::int32_t>(QDir(procPath(pid, "fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                                          QDir::System)
                                      .size());
    // Unlike stat, a missing or unreadable file here does not fail the sample; its figures are 0.
    const QByteArray rollup = readAll(procPath(pid, "smaps_rollup"));
    sample.workingSetPrivateBytes = kibField(rollup, "Private_Clean") + kibField(rollup, "Private_Dirty");
    const QByteArray status = readAll(procPath(pid, "status"));
    sample.privateBytes = kibField(status, "RssAnon") + kibField(status, "VmSwap");
    *out = sample;
    return true;
}

bool readProcessGpuSample(std::uint32_t pid, ProcessGpuSample *out)
{
    const QDir fdinfo(procPath(pid, "fdinfo"));
    const QStringList fds = fdinfo.entryList(QDir::Files | QDir::NoDotAndDotDot);
    std::set<QByteArray> clients; // one DRM client may be open through several descriptors
    ProcessGpuSample sample;
    bool any = false;
    for (const QString &fd : fds) {
        const QByteArray text = readAll(fdinfo.filePath(fd));
        if (!text.contains("drm-client-id"))
            continue;
        QByteArray clientId;
        QList<QByteArray> lines = text.split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("drm-client-id:"))
                clientId = line.mid(14).trimmed();
        }
        if (!clients.insert(clientId).second)
            continue;
        any = true;
        for (const QByteArray &line : lines) {
            const int colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray key = line.left(colon);
            const QList<QByteArray> value = line.mid(colon + 1).trimmed().split(' ');
            std::uint64_t number = value.value(0).toULongLong();
            // Capacity lines give a number of engines, not busy time. For "drm-engine-gfx: 5000
            // ns" the prefix is 11 characters, leaving "gfx", which matches no test below and adds
            // 5000 to index 0.
            if (key.startsWith("drm-engine-") && !key.startsWith("drm-engine-capacity")) {
                const QByteArray engine = key.mid(11).toLower();
                int index = 0;
                if (engine.contains("dec"))
                    index = 1;
                else if (engine.contains("enc") || engine.contains("video"))
                    index = 2;
                else if (engine.contains("copy") || engine.contains("dma"))
                    index = 3;
                else if (engine.contains("compute"))
                    index = 4;
                sample.engineBusyNs[index] += number;
            } else if (key.startsWith("drm-memory-") || key.startsWith("drm-total-")) {
                const QByteArray unit = value.value(1);
                if (unit == "KiB")
                    number *= 1024;
                else if (unit == "MiB")
                    number *= 1024 * 1024;
                // The search starts after "drm-", so "drm-memory-vram" gives "vram".
                const QByteArray region = key.mid(key.indexOf('-', 4) + 1);
                if (region == "vram" || region == "local")
                    sample.dedicatedBytes += number;
                else if (region == "gtt" || region == "system")
                    sample.sharedBytes += number;
            }
        }
    }
    // The caller's struct is left untouched when no client was found.
    if (any)
        *out = sample;
    return any;
}

int logicalProcessorCount()
{
    // sysconf returns -1 on failure; callers then still get a count they can divide by.
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}

std::uint64_t clockTicksPerSecond()
{
    // 100 is the usual Linux tick rate, used when sysconf gives none.
    const long ticks = sysconf(_SC_CLK_TCK);
    return ticks > 0 ? static_cast<std::uint64_t>(ticks) : 100;
}

} // namespace tvc::platform
