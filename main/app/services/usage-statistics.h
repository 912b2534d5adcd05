#pragma once
// Usage statistics events: the event body with the common fields, posted through the live
// service's client, and the two event builders of the properties window.

#include "Request.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

// The live service's status client (TVCPlatformTalvo) sits above the shell services, so it
// registers its two calls here when the studio library loads; statistics, action records and
// runtime statistics go through them. Until one registers, posts are dropped and requests empty.
using TvcStatusPostFunc = void (*)(const QString &path, const QString &body);
using TvcStatusRequestFunc = tvc::http::Request (*)(const QString &path);
void tvc_register_status_client(TvcStatusPostFunc post, TvcStatusRequestFunc buildRequest);
void tvc_post_status(const QString &path, const QString &body);
tvc::http::Request tvc_build_status_request(const QString &path);

// The signed-in user's hashed code of "hashUserID", registered by the account (LoginUserInfo),
// which sits above the shell services as well; empty until it registers.
using TvcHashedUserCodeFunc = QString (*)();
void tvc_register_hashed_user_code(TvcHashedUserCodeFunc code);
QString tvc_hashed_user_code();

// The machine's id of "hashMac": a salted hash of its hardware address, registered by the main
// window, which keeps the salt of this installation; until one registers, a salt of this run.
using TvcMachineIdFunc = QString (*)();
void tvc_register_machine_id(TvcMachineIdFunc id);

void tvc_send_analog(const QString &path, const QVariantMap &fields, bool withEnvironment);
// Inserts "hashMac", "hashUserID", "gcc", "ver", "unixTime", and with withEnvironment "envCpu",
// "envGpu", "envMem", "envWinVer", "envDxVer" (replacing members of the same keys).
void tvc_analog_common_fields(QJsonObject &body, bool withEnvironment);
void tvc_send_chat_widget_analog(int styleId, int fontSize);
void tvc_send_text_template_analog(int templateId, const QString &fontColor,
                                   const QString &fontFamily, int motion, int motionSpeed);

// The body text tvc_send_analog posts.
QString tvc_analog_body(const QVariantMap &fields, bool withEnvironment);
// 64-bit FNV-1a of the bytes as 16 lower-case hexadecimal digits.
QString tvc_analog_fnv1a_hex(const QByteArray &bytes);

// The adapter names and Direct3D version text recorded by the main window.
QStringList &tvc_video_adapter_names();
QString &tvc_d3d_version_text();
