/*
 * Writes the chat's log lines, parses its JSON messages and keeps the common terms in a file of
 * the user's folder. Reading first makes sure that file exists, copying the packaged one if
 * needed, and falls back to the packaged file when that fails. Reading and saving share one size
 * limit, so a save does not leave a file that the next read would turn down for its size.
 */
#include "TVCRemoteChatCommon.h"

#include "TVCRemoteChatWebSocketServer.h"
#include "frontkit-callbacks.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

// The text is passed as an argument to a fixed "%s" format, so a percent sign in it is printed as
// it stands.
void chatLog(bool flag, const QString &text)
{
    const QByteArray line = (QStringLiteral("remote chat status: ") + text).toUtf8();
    tvc_info(flag, "RemoteChatModule", __FILE__, __LINE__, 1, "%s", line.constData());
}

// True means that a file exists at path, not that its content is valid JSON. An existing file is
// left untouched, so the user's saved terms survive; false sends the reader to the packaged copy.
bool checkCommonTermsFile(const QString &path)
{
    tvc_remote_chat_log(QStringLiteral("start checking remote chat the commonTerms.json file."));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        tvc_remote_chat_log(QStringLiteral("The laboratory folder in the user directory does not exist and needs to be created in the user directory."));
        if (!QDir().mkpath(folder)) {
            tvc_remote_chat_log(QStringLiteral("check laboratory json file failed because failed to create laboratory folder in user directory."));
            return false;
        }
    }
    tvc_remote_chat_log(QStringLiteral("The laboratory folder in the user directory exists."));
    const QString found = QStringLiteral("check commonTerms.json file success, the commonTerms.json file exists in the laboratory folder in the user directory");
    if (QFileInfo::exists(path)) {
        tvc_remote_chat_log(found);
        return true;
    }
    tvc_remote_chat_log(QStringLiteral("The commonTerms.json file does not exist in the user laboratory folder"));
    QFile packaged(QCoreApplication::applicationDirPath() + QStringLiteral("/data/talvo-studio/user/commonTerms.json"));
    if (!packaged.open(QIODevice::ReadOnly | QIODevice::Text)) {
        tvc_remote_chat_log(QStringLiteral("check commonTerms.json file failed because failed to open the commonTerms.json file in the installation package"));
        return false;
    }
    // QFile::copy does not overwrite, which is why it is reached only after the check that path is
    // absent.
    if (!packaged.copy(path)) {
        tvc_remote_chat_log(QStringLiteral("check commonTerms.json file failed because copy app commonTerms.json file to user laboratory dir failed"));
        return false;
    }
    tvc_remote_chat_log(QStringLiteral("App commonTerms.json file copy commonTerms.json file to user laboratory dir success"));
    tvc_remote_chat_log(found);
    return true;
}

} // namespace

void tvc_remote_chat_log(const QString &text)
{
    chatLog(false, text);
}

void tvc_remote_chat_log_detail(const QString &text)
{
    chatLog(true, text);
}

// Text that is no JSON, or whose top level is an array, gives an empty object; callers then find
// no "type" in it.
QJsonObject tvc_remote_chat_parse_json(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QJsonObject tvc_remote_chat_read_common_terms()
{
    tvc_remote_chat_log(QStringLiteral("start reading common term json"));
    QString path = QFileInfo(tvc_get_user_path(QStringLiteral("TalvoCast/laboratory/%1").arg(QStringLiteral("commonTerms.json"))))
                       .absoluteFilePath();
    if (!checkCommonTermsFile(path)) {
        tvc_remote_chat_log(QStringLiteral("get the commonTerms.json file path packaged in the App"));
        path = QCoreApplication::applicationDirPath() + QStringLiteral("/data/talvo-studio/user/commonTerms.json");
    }
    QFile file(path);
    QByteArray data;
    // A file over the limit is not read at all and ends like an unreadable one: no data, and so an
    // empty object.
    if (file.open(QIODevice::ReadOnly) && file.size() <= TVCRemoteChatWebSocketServer::kMaxMessageBytes)
        data = file.readAll();
    if (data.isEmpty())
        tvc_remote_chat_log(QStringLiteral("get the data under the file path is empty"));
    return QJsonDocument::fromJson(data).object();
}

// Replaces the whole file with terms; nothing is merged, and the outcome is only logged.
void tvc_remote_chat_save_common_terms(const QJsonObject &terms)
{
    const QByteArray data = QJsonDocument(terms).toJson(QJsonDocument::Indented);
    const QString path = tvc_get_user_path(QStringLiteral("TalvoCast/laboratory/%1").arg(QStringLiteral("commonTerms.json")));
    bool ok = data.size() <= TVCRemoteChatWebSocketServer::kMaxMessageBytes;
    if (ok) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QSaveFile writes to a temporary file and puts it in place at commit, so a failed or
        // short write leaves the earlier terms as they were.
        QSaveFile file(path);
        ok = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
    }
    tvc_remote_chat_log(ok ? QStringLiteral("commonTerms.json save download lab cache success.")
                           : QStringLiteral("commonTerms.json save download lab cache failed."));
}
