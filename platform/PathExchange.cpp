/*
 * Swaps two paths with one renameat2 call, so neither name is missing at any moment.
 */
#include "PathExchange.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace tvc::platform {

ExchangeResult exchangePaths(const QString &first, const QString &second)
{
    const QByteArray a = QFile::encodeName(first);
    const QByteArray b = QFile::encodeName(second);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0)
        return ExchangeResult::Exchanged;
    // These codes are taken to mean that the exchange is not supported; others, such as ENOENT for
    // a missing path, are plain failures.
    return errno == EINVAL || errno == ENOSYS || errno == ENOTSUP ? ExchangeResult::Unsupported
                                                                 : ExchangeResult::Failed;
}

} // namespace tvc::platform
