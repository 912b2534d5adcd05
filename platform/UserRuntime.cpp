/*
 * Finds a folder private to the user and identifies the process at the other end of a Unix socket.
 * The folder from the environment is used if it passes isPrivateFolder, otherwise one under the
 * temporary folder that must pass the same test. An empty result means that neither did, and
 * callers have to handle it.
 */
#include "UserRuntime.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tvc::platform {

namespace {

// Only a folder owned by us that nobody else can enter keeps other users off our sockets.
bool isPrivateFolder(const QByteArray &path)
{
    // lstat does not follow a symbolic link, so a link to a folder is refused. Mode 0700 passes,
    // 0750 does not.
    struct stat st {};
    if (path.isEmpty() || ::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

bool peerCredentials(qintptr fd, struct ucred *cred)
{
    socklen_t length = sizeof(*cred);
    return fd >= 0 && ::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, cred, &length) == 0
           && length == sizeof(*cred);
}

} // namespace

QString userRuntimeDir()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return QString::fromLocal8Bit(runtime);

    const QString fallback = QDir::tempPath() + QStringLiteral("/talvocast-%1").arg(::getuid());
    const QByteArray path = QFile::encodeName(fallback);
    // A folder that already exists may belong to somebody else, so EEXIST leads on to the check
    // below instead of counting as success.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return isPrivateFolder(path) ? fallback : QString();
}

// Credentials that cannot be read count as a foreign peer.
bool socketPeerIsCurrentUser(qintptr socketDescriptor)
{
    struct ucred cred {};
    return peerCredentials(socketDescriptor, &cred) && cred.uid == ::getuid();
}

// 0 stands for an unknown peer.
qint64 socketPeerProcessId(qintptr socketDescriptor)
{
    struct ucred cred {};
    return peerCredentials(socketDescriptor, &cred) ? cred.pid : 0;
}

} // namespace tvc::platform
