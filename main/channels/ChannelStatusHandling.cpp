/*
 * Turns the status number left in a channel record by a load or refresh into store changes, store
 * signals and queued error records. Status 7 is the one route to a true result, and it still needs
 * a nickname. The error builders give each record a type, title and text, and hand it to the
 * store's collected errors, not to a dialog. The empty-channel notice is separate: it asks the
 * user directly and uses a flag in the stored record to avoid asking twice.
 */
#include "ChannelStatusHandling.h"

#include "ChannelDataBaseHandler.h"
#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "channel-data.h"
#include "channels-startup.h"
#include "frontkit-channels.h"
#include "log-setup.h"
#include "link-opener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

using namespace channel_data;

namespace ChannelData {

namespace {

QString tr(const char *key)
{
    return QCoreApplication::translate("Channels", key);
}

} // namespace

bool handleChannelStatus(const QVariantMap &record)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    // A record without a status reads as 0 and so takes the error path below.
    const int status = record.value(g_channelStatus, 0).toInt();
    const QString uuid = record.value(g_channelUUID).toString();
    switch (status) {
    case 0:
        addRecordError(record);
        // Without the updated flag the record counts as a channel still being added, so it is
        // given up: removal is requested and the creation error announced. An updated channel
        // stays and just gets its error queued.
        if (!record.value(g_isUpdated, false).toBool()) {
            emit store->sigTryRemoveChannel(uuid, false, false);
            emit store->channelCreateError(uuid);
        }
        return false;
    case 1: {
        QVariantMap error;
        error.insert(g_errorTitle, tr("Alert.Title"));
        error.insert(g_errorString, tr("Channels.Check.Login.Error"));
        store->addErrorInfo(error);
        const bool updated = record.value(g_isUpdated, false).toBool();
        // Removal is requested for new and existing channels alike here, with the flag passed on.
        // The creation error follows for a new one alone.
        emit store->sigTryRemoveChannel(uuid, updated, false);
        if (!updated)
            emit store->channelCreateError(uuid);
        return false;
    }
    case 2:
    case 4:
        // The channel stays in the store but is marked disabled with an error text, before the
        // signal and the end of the update, so that both find the new state.
        store->setValueOfChannel(uuid, g_channelUserStatus, ChannelData::Disabled);
        store->setValueOfChannel(uuid, g_errorString, tr("Channels.emptyChannelError"));
        emit store->channelGoToInitialize(uuid);
        finishChannelUpdate(uuid);
        return false;
    case 3:
        handleInitialChannelError(uuid);
        return false;
    case 5:
    case 8:
        emit store->channelExpired(uuid, true);
        return false;
    case 7: {
        // Starts as false because handleValidChannel writes ok only on success.
        bool ok = false;
        handleValidChannel(record, uuid, ok);
        return ok;
    }
    default:
        // Any other number, such as 6, is refused without touching the store or queuing an error.
        return false;
    }
}

QVariantMap createDefaultChannelInfo(int errorType)
{
    QVariantMap error;
    error.insert(g_errorType, errorType);
    error.insert(g_errorTitle, tr("Alert.Title"));
    // Types 2 and 7 have their own texts. The rest, such as the 5 queued for an empty nickname,
    // get the unknown-error text.
    if (errorType == 2)
        error.insert(g_errorString, tr("login.check.note.network"));
    else if (errorType == 7)
        error.insert(g_errorString, tr("Channels.rtmp.notexist"));
    else
        error.insert(g_errorString, tr("server.unknown.error"));
    return error;
}

QVariantMap createDefaultChannelInfo(const QString &platformName, int errorType)
{
    QVariantMap error = createDefaultChannelInfo(errorType);
    error.insert(g_channelName, platformName);
    return error;
}

void addDefaultChannel(int errorType)
{
    TVCChannelDataAPI::getInstance()->addErrorInfo(createDefaultChannelInfo(errorType));
}

void addRecordError(const QVariantMap &record)
{
    // A missing type counts as 2, the network error. Type 6 is the one whose title and text come
    // from the record itself, with the defaults filling what it lacks.
    const int type = record.value(g_errorType, 2).toInt();
    if (type != 6) {
        addDefaultChannel(type);
        return;
    }
    QVariantMap error;
    error.insert(g_errorType, 6);
    error.insert(g_errorTitle, record.value(g_errorTitle, tr("Alert.Title")));
    error.insert(g_errorString, record.value(g_errorString, tr("server.unknown.error")));
    TVCChannelDataAPI::getInstance()->addErrorInfo(error);
}

void showEmptyChannelNotice(const QString &uuid)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    if (!store->initialized.load())
        return;
    const QVariantMap record = store->getChannelInfo(uuid);
    if (record.value(g_isUserAsked, false).toBool())
        return;
    // Set before the dialog opens, so a second call for the same channel returns early while the
    // user is still answering. handleValidChannel resets it, which lets the notice appear again if
    // the channel later becomes empty.
    store->changeChannelInfo(uuid, [](QVariantMap &stored) { stored[g_isUserAsked] = true; });
    if (record.value(g_channelName).toString() == QLatin1String("YouTube")) {
        const auto answer = TVCAlertView::question(
            nullptr, tr("Channels.Confirm"), tr("Channels.GotoYoutubetoSet"),
            TVCAlertView::ButtonTexts{{QDialogButtonBox::Yes, tr("Channels.GotoYoutubeOk")},
                                      {QDialogButtonBox::Cancel, tr("Cancel")}},
            QDialogButtonBox::Cancel);
        if (answer == QDialogButtonBox::Yes)
            tvc_open_web_link(TVCNetUrlValues::YOUTUBE_LIVE_DASHBOARD_ACT(), "Channels");
        return;
    }
    TVCAlertView::warning(qobject_cast<QWidget *>(getMainWindow()), tr("Alert.Title"),
                          tr("Channels.EmptyChannelMessage"), QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

void handleValidChannel(const QVariantMap &record, const QString &uuid, bool &ok)
{
    if (record.value(g_nickName).toString().isEmpty()) {
        const QString text = QStringLiteral("empty nick name:") + record.value(g_channelName).toString();
        tvc_error_args(false, "Channels", __FILE__, __LINE__, "Channels :%s ", text.toUtf8().constData());
        addDefaultChannel(5);
        return;
    }
    // A channel that has become valid may show the empty-channel notice again later.
    TVCChannelDataAPI::getInstance()->changeChannelInfo(uuid, [](QVariantMap &stored) { stored[g_isUserAsked] = false; });
    ok = true;
    finishChannelUpdate(uuid);
}

void handleInitialChannelError(const QString &uuid)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    store->setValueOfChannel(uuid, g_channelUserStatus, ChannelData::Disabled);
    store->setValueOfChannel(uuid, g_errorString, tr("Channels.initialChannelError"));
    finishChannelUpdate(uuid);
}

} // namespace ChannelData
