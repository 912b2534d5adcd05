#include "usage-statistics.h"

#include "frontkit.h"
#include "frontkit-machine.h"
#include "obs-ext.h"
#include "tvc-version.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <atomic>
#include <cstring>

namespace {

std::atomic<TvcStatusPostFunc> g_statusPost{nullptr};
std::atomic<TvcStatusRequestFunc> g_statusRequest{nullptr};
std::atomic<TvcHashedUserCodeFunc> g_hashedUserCode{nullptr};
std::atomic<TvcMachineIdFunc> g_machineId{nullptr};

// The bare hash of an address can be reversed by trying the addresses of a vendor: always salted.
QString machineId()
{
    if (const TvcMachineIdFunc id = g_machineId.load())
        return id();
    static const QString runSalt = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return tvc_salted_mac_hash(runSalt);
}

QString hashedUserCode()
{
    const TvcHashedUserCodeFunc code = g_hashedUserCode.load();
    return code ? code() : QString();
}

QJsonValue fieldValue(const QVariant &value)
{
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(';'));
    return QJsonValue::fromVariant(value);
}

} // namespace

QStringList &tvc_video_adapter_names()
{
    static QStringList names;
    return names;
}

QString &tvc_d3d_version_text()
{
    static QString text;
    return text;
}

QString tvc_analog_fnv1a_hex(const QByteArray &bytes)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0'));
}

void tvc_analog_common_fields(QJsonObject &body, bool withEnvironment)
{
    body.insert(QStringLiteral("hashMac"), machineId());
    body.insert(QStringLiteral("hashUserID"), hashedUserCode());
    body.insert(QStringLiteral("gcc"), tvc_get_gcc_data());
    body.insert(QStringLiteral("ver"), QString::fromLatin1(tvc_version_text()));
    body.insert(QStringLiteral("unixTime"), static_cast<double>(QDateTime::currentMSecsSinceEpoch()));
    if (!withEnvironment)
        return;
    obs_hardware_info_t info;
    std::memset(&info, 0, sizeof(info));
    obs_get_current_hardware_info(&info);
    body.insert(QStringLiteral("envCpu"), QString::fromUtf8(info.cpu_name));
    body.insert(QStringLiteral("envGpu"), QJsonArray::fromStringList(tvc_video_adapter_names()));
    body.insert(QStringLiteral("envMem"), QStringLiteral("%1MB").arg(info.memory_mb));
    body.insert(QStringLiteral("envWinVer"), QString::fromUtf8(info.system_version));
    body.insert(QStringLiteral("envDxVer"), tvc_d3d_version_text());
}

QString tvc_analog_body(const QVariantMap &fields, bool withEnvironment)
{
    QJsonObject body;
    tvc_analog_common_fields(body, withEnvironment);
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        body.insert(it.key(), fieldValue(it.value()));
    return QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Indented));
}

void tvc_register_status_client(TvcStatusPostFunc post, TvcStatusRequestFunc buildRequest)
{
    g_statusPost.store(post);
    g_statusRequest.store(buildRequest);
}

void tvc_register_machine_id(TvcMachineIdFunc id)
{
    g_machineId.store(id);
}

void tvc_register_hashed_user_code(TvcHashedUserCodeFunc code)
{
    g_hashedUserCode.store(code);
}

QString tvc_hashed_user_code()
{
    return hashedUserCode();
}

void tvc_post_status(const QString &path, const QString &body)
{
    if (const TvcStatusPostFunc post = g_statusPost.load())
        post(path, body);
}

tvc::http::Request tvc_build_status_request(const QString &path)
{
    if (const TvcStatusRequestFunc buildRequest = g_statusRequest.load())
        return buildRequest(path);
    return {};
}

void tvc_send_analog(const QString &path, const QVariantMap &fields, bool withEnvironment)
{
    tvc_post_status(path, tvc_analog_body(fields, withEnvironment));
}

void tvc_send_chat_widget_analog(int styleId, int fontSize)
{
    tvc_send_analog(QStringLiteral("/talvopc/widget/chat"),
                    {{QStringLiteral("styleId"), styleId}, {QStringLiteral("fontSize"), fontSize}},
                    false);
}

void tvc_send_text_template_analog(int templateId, const QString &fontColor,
                                   const QString &fontFamily, int motion, int motionSpeed)
{
    tvc_send_analog(QStringLiteral("/talvopc/effect/texttemplate"),
                    {{QStringLiteral("templateId"), QString::number(templateId)},
                     {QStringLiteral("fontColor"), fontColor},
                     {QStringLiteral("fontFamily"), fontFamily},
                     {QStringLiteral("motion"), QString::number(motion)},
                     {QStringLiteral("motionSpeed"), QString::number(motionSpeed)}},
                    false);
}
