// The user record "TalvoCast/user/cache" (CBOR) as start-up uses it: read as the signed-in user
// record reads it, and the picture of its sign-in kind cleared. Whatever the record says, nothing
// but that one picture of the user folder goes.

#include "FuzzSupport.h"

#include "file-helpers.h"
#include "global-config.h"
#include "paths.h"

#include <QFile>
#include <QJsonObject>

namespace {

QString g_record;
QStringList g_kept;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tvc::fuzz::setUp();
    g_record = tvc_get_talvo_subpath(QStringLiteral("user/cache"));
    // Files a hostile sign-in kind could aim at, inside and outside the user folder.
    g_kept = QStringList{tvc_get_talvo_subpath(QStringLiteral("user/other.png")), tvc_get_talvo_subpath(QStringLiteral("global.ini")),
              tvc_get_talvo_subpath(QStringLiteral("user/sub/inner.png")),
              tvc::fuzz::root() + QStringLiteral("/home/.config/outside.png"),
              tvc::fuzz::root() + QStringLiteral("/home/secret.png"), tvc::fuzz::root() + QStringLiteral("/top.png")};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tvc::fuzz::nextInput();
    for (const QString &path : g_kept)
        tvc::fuzz::writeFile(path, "keep");
    tvc::fuzz::writeFile(g_record, QByteArray(reinterpret_cast<const char *>(data), int(size)));

    // LoginUserInfo reads the file once per process, exactly so.
    QJsonObject info;
    tvc_read_json_cbor(info, g_record);
    const QString authType = info.value(QStringLiteral("authType")).toString();
    (void)info.value(QStringLiteral("userCode")).toString();
    (void)info.value(QStringLiteral("hashedUserCode")).toString();
    ClearUserPicture(authType);

    const QString picture = tvc_get_talvo_subpath(QStringLiteral("user/%1.png").arg(authType));
    for (const QString &path : g_kept) {
        if (path != picture && !QFile::exists(path))
            tvc::fuzz::fault("removed by the sign-in kind:", path + QStringLiteral(" (") + authType + QLatin1Char(')'));
    }
    if (!QFile::exists(g_record))
        tvc::fuzz::fault("the user record itself was removed");
    return 0;
}
