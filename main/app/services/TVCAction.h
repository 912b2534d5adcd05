#pragma once
// Sending user action records, with the two start-up queues in front of the sender, and the
// action lines of the log.

#include "ActionEvent.h"

#include <obs.hpp>

#include <QString>
#include <QStringList>

#include <functional>

// The client of the live service registers how a record's text is posted to its action address
// and whether that address is configured (it lies above the widget kit); without a sender,
// records are dropped.
void tvc_register_action_sender(std::function<void(const QString &text)> send,
                                std::function<bool()> configured = {});
// Posts the record now, or queues it until start-up has finished; any thread.
void tvc_send_action_event(ActionEvent event);
// Called once libobs modules are loaded: records sent from then on are posted, queued ones
// leave in order once the remote configuration's connection has its address.
void tvc_action_sender_ready();
// Posts the deferred records with the signed-in user's hashed code as "resourceId".
void tvc_action_deferred_ready();

// One "action-log" line at info level.
void tvc_action_log(const char *plugin, const char *name, const char *value);
// The action-log name of a source kind; "unknown" for null.
QString tvc_action_source_type(const char *id);
// The record of a group whose items changed: ("event", "group", "Added", "(a,b,...)").
void tvc_action_join_texts(const QStringList &texts);
// The records of a confirmed properties change; force sends mode and device records unchanged.
void tvc_action_audio_capture_edited(OBSSource source, obs_data_t *oldSettings,
                                     obs_data_t *newSettings, bool force);
