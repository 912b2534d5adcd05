/*
 * Finds the running executable through /proc/self/exe and a loaded library by searching the
 * process's module list. The library search turns the given name into a stem and an exact form,
 * skips the executable itself and compares bare file names as encoded bytes.
 */
#include "ProcessPaths.h"

#include "LoadedModules.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace tvc::platform {

namespace {

struct ModuleSearch {
    std::string stem; // "libfoo"
    std::string exact; // the name as given, for full file names such as "libfoo.so.1"
};

bool matches(const ModuleSearch &search, const std::string &fileName)
{
    if (!search.exact.empty() && fileName == search.exact) {
        return true;
    }
    // With stem "libfoo" the prefix is "libfoo.so", 9 characters: "libfoo.so.1" has 11 and a dot
    // at index 9, so it matches, while "libfoo.so." is too short.
    const std::string so = search.stem + ".so";
    if (fileName == so) {
        return true;
    }
    // Versioned names: libfoo.so.1, libfoo.so.1.2.3
    return fileName.size() > so.size() + 1 && fileName.compare(0, so.size(), so) == 0
        && fileName[so.size()] == '.';
}

bool endsWithNoCase(const QString &text, const QString &suffix)
{
    return text.endsWith(suffix, Qt::CaseInsensitive);
}

} // namespace

std::string executablePathNative()
{
    std::vector<char> buffer(1024);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return std::string();
        }
        // readlink neither terminates the text nor reports truncation, so a completely filled
        // buffer counts as cut off and the next try uses 2048 bytes, then 4096.
        if (static_cast<size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<size_t>(length));
        }
        // The link may have been cut off: try again with more room.
        buffer.resize(buffer.size() * 2);
    }
}

QString executablePath()
{
    return QFile::decodeName(QByteArray::fromStdString(executablePathNative()));
}

QString loadedModulePath(const QString &moduleName)
{
    QString name = moduleName.trimmed();
    if (name.isEmpty()) {
        return QString();
    }
    ModuleSearch search;
    // Taken before the suffix is stripped: "libfoo.so.1" ends in neither suffix, so its stem stays
    // whole and only this exact form finds the file.
    search.exact = QFile::encodeName(name).toStdString();
    if (endsWithNoCase(name, QStringLiteral(".dll"))) {
        name.chop(4);
    } else if (name.endsWith(QLatin1String(".so"))) {
        name.chop(3);
    }
    search.stem = QFile::encodeName(name).toStdString();
    std::vector<LoadedModule> modules;
    listLoadedModules(&modules);
    // The executable is not a library; the first loaded match wins.
    const QString executable = executablePath();
    for (const LoadedModule &module : modules) {
        const QString &path = module.path;
        if (path == executable) {
            continue;
        }
        // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole path as the file name.
        if (matches(search, QFile::encodeName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)).toStdString())) {
            return QDir::cleanPath(path);
        }
    }
    return QString();
}

} // namespace tvc::platform
