#pragma once
// What the remote chat's manager and its servers share without the rest of the studio: the
// chat's log lines, the reading of a client's message, and the common terms file.

#include "tracelog.h"

#include <QJsonObject>
#include <QString>

void tvc_remote_chat_log(const QString &text);
// The same with the logger's flag set, for lines that carry addresses, URLs or message texts.
void tvc_remote_chat_log_detail(const QString &text);
// A stranger refused at one of the chat's listeners: kind says which and why, in the program's
// own words; a flood of one kind writes a line a second.
#define TVC_REMOTE_CHAT_REFUSED(kind) tvc_log_refusal("RemoteChatModule", __FILE__, __LINE__, kind)

// A client's text message as a JSON object (empty when it is not one).
QJsonObject tvc_remote_chat_parse_json(const QString &text);

// The common terms the chat pages share, from the user's laboratory folder (copied there from
// the program's data on first use); empty when there are none.
QJsonObject tvc_remote_chat_read_common_terms();
void tvc_remote_chat_save_common_terms(const QJsonObject &terms);
