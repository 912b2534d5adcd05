#include "TVCServerStreamHandler.h"

#include "file-helpers.h"
#include "paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

namespace {

const QString kBuiltIn = QStringLiteral(":/Configs/DefaultResources/outro/");
const QString kPolicyKey = QStringLiteral("talvo");

// The clip as a file beside the policy library; rewritten when its size differs from the
// built-in one.
QString clipFile(const QString &name)
{
    QFile builtIn(kBuiltIn + name);
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")) || !builtIn.exists())
        return {};
    const QString target = tvc_get_talvo_subpath(QStringLiteral("library/library_Policy_PC/outro/") + name);
    if (target.isEmpty())
        return {};
    if (QFileInfo(target).size() == builtIn.size())
        return target;
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    return builtIn.copy(target) ? target : QString();
}

} // namespace

TVCServerStreamHandler::TVCServerStreamHandler()
{
    connectThumbnail();
}

TVCServerStreamHandler *TVCServerStreamHandler::instance()
{
    static TVCServerStreamHandler handler;
    return &handler;
}

bool TVCServerStreamHandler::getOutroPolicy(QString &path, int &timeoutMs)
{
    path.clear();
    QJsonObject policies;
    if (!tvc_read_json(policies, kBuiltIn + QStringLiteral("Policy_Outro.json")))
        return false;
    const QJsonObject policy = policies.value(kPolicyKey).toObject();
    const QJsonObject urls = policy.value(QStringLiteral("outroUrl")).toObject();
    QJsonObject resources = urls.value(QStringLiteral("en")).toObject();
    if (resources.isEmpty())
        resources = urls.value(QStringLiteral("kr")).toObject();
    path = clipFile(resources.value(QStringLiteral("resource_land")).toString());
    if (path.isEmpty())
        return false;
    timeoutMs = policy.value(QStringLiteral("timeoutMs")).toInt();
    return true;
}
