/*
 * Passes web links and folders to the desktop after checking them, and logs each refusal or
 * failure. Link text and label clicks end up in the QUrl overload of tvc_open_web_link, so the
 * test in tvc_is_web_link applies to them all.
 */
#include "link-opener.h"

#include "tracelog.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>

namespace {

const char *moduleOr(const char *module)
{
    return module && *module ? module : "LinkOpener";
}

} // namespace

bool tvc_is_web_link(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

bool tvc_open_web_link(const QUrl &url, const char *module)
{
    if (!tvc_is_web_link(url)) {
        // Cut to 32 characters, since the scheme comes from the link itself and could be of any
        // length.
        const QByteArray scheme = url.scheme().left(32).toUtf8();
        tvc_warn(false, moduleOr(module), __FILE__, __LINE__, 2, "link not opened: \"%s:\" with %s is no web address",
                 scheme.constData(), url.host().isEmpty() ? "no host" : "a host");
        return false;
    }
    if (QDesktopServices::openUrl(url))
        return true;
    tvc_warn(false, moduleOr(module), __FILE__, __LINE__, 0, "the desktop could not open a web link");
    return false;
}

bool tvc_open_web_link(const QString &link, const char *module)
{
    // Tolerant parsing adds no scheme: "example.com" has neither scheme nor host and is refused.
    return tvc_open_web_link(QUrl(link.trimmed(), QUrl::TolerantMode), module);
}

void tvc_open_label_links(QLabel *label, const char *module)
{
    if (!label)
        return;
    // With this on, QLabel would open links itself and not emit linkActivated.
    label->setOpenExternalLinks(false);
    // The lambda keeps only the module pointer. A second call for the same label adds a second
    // connection, so one click would open the link twice.
    QObject::connect(label, &QLabel::linkActivated, label, [module](const QString &link) { tvc_open_web_link(link, module); });
}

bool tvc_open_local_folder(const QString &path, const char *module)
{
    const QFileInfo folder(path);
    if (path.isEmpty() || !folder.isDir()) {
        tvc_warn(false, moduleOr(module), __FILE__, __LINE__, 0, "folder not opened: it is no existing folder");
        return false;
    }
    // The absolute path makes a relative one independent of the handler's own working directory.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder.absoluteFilePath())))
        return true;
    tvc_warn(false, moduleOr(module), __FILE__, __LINE__, 0, "the desktop could not open a folder");
    return false;
}
