// Zip packages as the resource library unpacks them. Whatever the archive holds, nothing lands
// outside the target folder, no link is made, no staging folder is left, and a refused package
// leaves the target exactly as it was.

#include "FuzzSupport.h"

#include "TVCResCommonFuns.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

QString g_zip;
QString g_outer;
QString g_dest;
const QByteArray kOld = "old content";

// Every path below root, relative, with "/" after folders and a NUL after links: no name on disk
// holds either.
QStringList tree(const QString &root)
{
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QString path = QDir(root).relativeFilePath(info.filePath());
        if (info.isSymLink())
            path += QChar(0);
        else if (info.isDir())
            path += QLatin1Char('/');
        paths << path;
    }
    paths.sort();
    return paths;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tvc::fuzz::setUp();
    g_zip = tvc::fuzz::root() + QStringLiteral("/package.zip");
    g_outer = tvc::fuzz::root() + QStringLiteral("/out");
    g_dest = g_outer + QStringLiteral("/dest");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tvc::fuzz::nextInput();
    QDir(g_outer).removeRecursively();
    // A file already there, so that replacing and putting back run too.
    tvc::fuzz::writeFile(g_dest + QStringLiteral("/pkg/keep.txt"), kOld);
    const QStringList before = tree(g_dest);
    tvc::fuzz::writeFile(g_zip, QByteArray(reinterpret_cast<const char *>(data), int(size)));

    const bool unpacked = TVCResCommonFuns::unZip(g_dest, g_zip, QStringLiteral("package.zip"), false);

    const QStringList outer = tree(g_outer);
    for (const QString &path : outer) {
        if (path != QLatin1String("dest/") && !path.startsWith(QLatin1String("dest/")))
            tvc::fuzz::fault("written outside the target:", path);
        if (path.endsWith(QChar(0)))
            tvc::fuzz::fault("link made:", path);
        if (path.contains(QLatin1String(".unzip-")))
            tvc::fuzz::fault("staging left behind:", path);
    }
    if (!unpacked) {
        if (tree(g_dest) != before)
            tvc::fuzz::fault("refused package changed the target:", tree(g_dest).join(QLatin1Char(' ')));
        QFile keep(g_dest + QStringLiteral("/pkg/keep.txt"));
        if (!keep.open(QIODevice::ReadOnly) || keep.readAll() != kOld)
            tvc::fuzz::fault("refused package replaced a file");
    }
    return 0;
}
