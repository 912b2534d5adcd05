/*
 * Moves the process into a throwaway folder and gives the fuzz targets their file helpers. setUp()
 * creates the folder, points the environment at it and only then constructs the application
 * object. The other functions build their paths on g_root, so they need setUp() to have run.
 */
#include "FuzzSupport.h"

#include "application.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tvc::fuzz {

namespace {

// Empty until setUp() has made the folder, which also makes it the mark that a second call has
// nothing to do.
QString g_root;

void removeRoot()
{
    // An empty path would mean the current directory to QDir, and that would be deleted.
    if (!g_root.isEmpty())
        QDir(g_root).removeRecursively();
}

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

void setUp()
{
    if (!g_root.isEmpty())
        return;
    // Read before TMPDIR is replaced below; an empty value counts as unset.
    const char *tmp = std::getenv("TMPDIR");
    QByteArray pattern = QByteArray(tmp && *tmp ? tmp : "/tmp") + "/tvc-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("tvc-fuzz: mkdtemp");
        std::abort();
    }
    g_root = QString::fromLocal8Bit(pattern);
    std::atexit(removeRoot);
    const QByteArray home = pattern + "/home";
    const QByteArray config = home + "/.config";
    const QByteArray temp = pattern + "/tmp";
    const QByteArray runtime = pattern + "/runtime";
    for (const QByteArray &dir : {home, config, temp, runtime})
        QDir().mkpath(QString::fromLocal8Bit(dir));
    QFile::setPermissions(QString::fromLocal8Bit(runtime), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("HOME", home.constData(), 1);
    setenv("XDG_CONFIG_HOME", config.constData(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
    setenv("TMPDIR", temp.constData(), 1);
    qInstallMessageHandler(dropMessage);
    // Static because QCoreApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "tvc-fuzz";
    static char *argv[] = {name, nullptr};
    // Never deleted: the process ends with it.
    new tvc::Application<QCoreApplication>(argc, argv);
}

QString root()
{
    return g_root;
}

void nextInput()
{
    // Millions of inputs would fill the memory file system with log lines. The logging library
    // keeps its files open for appending, so emptying them now and then is enough.
    static unsigned count = 0;
    if (++count % 4096 != 0)
        return;
    QDirIterator it(g_root + QStringLiteral("/home/.config/TalvoCast/tracelog"), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile(it.next()).resize(0);
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QString writeInput(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = g_root + QLatin1Char('/') + name;
    writeFile(path, QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));
    return path;
}

QList<QByteArray> splitParts(const uint8_t *data, size_t size, int maxParts)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QList<QByteArray> parts;
    int from = 0;
    // Stops one short of maxParts, so the last part keeps further separators: "a\n--\nb\n--\nc"
    // with maxParts 2 gives "a" and "b\n--\nc".
    while (parts.size() < maxParts - 1) {
        const int at = input.indexOf("\n--\n", from);
        if (at < 0)
            break;
        parts.append(input.mid(from, at - from));
        from = at + 4;
    }
    // Without a separator this is the whole input and can still share the caller's memory, so the
    // parts must not outlive data.
    parts.append(input.mid(from));
    while (parts.size() < maxParts)
        parts.append(QByteArray());
    return parts;
}

void fault(const char *what, const QString &detail)
{
    std::fprintf(stderr, "tvc-fuzz: %s %s\n", what, qUtf8Printable(detail));
    // abort() runs no atexit handlers, so removeRoot() is skipped and the folder stays behind.
    std::abort();
}

} // namespace tvc::fuzz
