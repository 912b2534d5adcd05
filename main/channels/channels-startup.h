#pragma once
// The channels' wiring into the running program: the store's start when frontkit lets the
// channels start, the clearing at logout, the libobs output events as state requests, the exit,
// and the launcher's channel messages.

#include "Subproc.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QVariant>

#include "ChannelsArea.h"

namespace ChannelData {

void onChannelsFrontendEvent(int event, const QList<QVariant> &params, void *context);
void onChannelsObsEvent(int event, void *privateData);
// On the store's thread.
void initializeChannels();
void onLauncherMessage(tvc::ipc::subproc::Subproc link, tvc::ipc::Event event, const QHash<QString, QVariant> &message);
void handleLauncherMessage(int type, const QJsonObject &msg);
void showMainWindow();
QObject *getMainWindow();

// Whether a modal window is open, and the launcher's schedule choice.
bool isModalWindowShown();
void selectScheduleFromLauncher(const QJsonObject &msg);

} // namespace ChannelData
