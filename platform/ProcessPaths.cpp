#include "ProcessPaths.h"

#include <QDir>
#include <QFile>

#include <link.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace tvc::platform {

namespace {

struct ModuleSearch {
    std::string stem; // "libfoo"
    std::string exact; // the name as given, for full file names such as "libfoo.so.1"
    std::string found;
};

std::string baseName(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? std::string(slash + 1) : std::string(path);
}

bool matches(const ModuleSearch &search, const std::string &fileName)
{
    if (!search.exact.empty() && fileName == search.exact) {
        return true;
    }
    const std::string so = search.stem + ".so";
    if (fileName == so) {
        return true;
    }
    // Versioned names: libfoo.so.1, libfoo.so.1.2.3
    return fileName.size() > so.size() + 1 && fileName.compare(0, so.size(), so) == 0
        && fileName[so.size()] == '.';
}

int visitModule(struct dl_phdr_info *info, size_t, void *data)
{
    auto *search = static_cast<ModuleSearch *>(data);
    if (!info->dlpi_name || !*info->dlpi_name) {
        return 0; // the executable itself
    }
    if (matches(*search, baseName(info->dlpi_name))) {
        search->found = info->dlpi_name;
        return 1; // stop: first loaded match wins
    }
    return 0;
}

bool endsWithNoCase(const QString &text, const QString &suffix)
{
    return text.endsWith(suffix, Qt::CaseInsensitive);
}

} // namespace

QString executablePath()
{
    std::vector<char> buffer(1024);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return QString();
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            return QFile::decodeName(QByteArray(buffer.data(), static_cast<int>(length)));
        }
        // The link may have been cut off: try again with more room.
        buffer.resize(buffer.size() * 2);
    }
}

QString loadedModulePath(const QString &moduleName)
{
    QString name = moduleName.trimmed();
    if (name.isEmpty()) {
        return QString();
    }
    ModuleSearch search;
    search.exact = QFile::encodeName(name).toStdString();
    if (endsWithNoCase(name, QStringLiteral(".dll"))) {
        name.chop(4);
    } else if (name.endsWith(QLatin1String(".so"))) {
        name.chop(3);
    }
    search.stem = QFile::encodeName(name).toStdString();
    ::dl_iterate_phdr(visitModule, &search);
    if (search.found.empty()) {
        return QString();
    }
    return QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(search.found)));
}

} // namespace tvc::platform
