// The entry points of the channel dialogs: the settings dialog, a channel's live information or
// custom RTMP editor, and the share pop-up. The dialogs are opened by name through one opener.

#include "ChannelOperations.h"
#include "ChannelOperations_p.h"

#include "ChannelCommonFunctions.h"
#include "ChannelsSetting/ChannelsSettingsWidget.h"
#include "LiveEnd-Summary/TVCShareSourceItem.h"
#include "TVCRtmpChannelView.h"
#include "TVCLiveInfoBase.h"
#include "TVCAlertView.h"
#include "TVCMainWindow.h"
#include "TVCChannelDataAPI.h"
#include "channel-data.h"
#include "log-setup.h"

#include <QCoreApplication>

using namespace channel_data;

namespace ChannelData {

using namespace operations;

namespace {

QVariantMap allChannelsData()
{
    QVariantMap all;
    const TVCChannelDataAPI::ChannelsMap channels = store()->getAllChannelInfo();
    for (auto it = channels.cbegin(); it != channels.cend(); ++it)
        all.insert(it.key(), it.value());
    return QVariantMap{{QStringLiteral("channels"), all}};
}

// The dialogs by name; 1 when the user accepted.
int openWidget(const QString &dialog, QVariantMap &data, QWidget *parent)
{
    if (dialog == QLatin1String("TVCLiveInfoBase"))
        return showLiveInfo(data, parent);
    if (dialog == QLatin1String("TVCRtmpChannelView")) {
        TVCRtmpChannelView editor(data, parent);
        if (editor.exec() != QDialog::Accepted)
            return 0;
        data = editor.getChannelData();
        return 1;
    }
    if (dialog == QLatin1String("ChannelsSettingsWidget")) {
        QMap<QString, QVariantMap> records;
        const QVariantMap channels = data.value(QStringLiteral("channels")).toMap();
        for (auto it = channels.cbegin(); it != channels.cend(); ++it)
            records.insert(it.key(), it.value().toMap());
        ChannelsSettingsWidget settings(parent, TVCDpiHelper());
        if (data.contains(QStringLiteral("platform")))
            settings.setChannelsInfos(records, data.value(QStringLiteral("platform")).toString());
        else
            settings.setChannelsInfos(records, data.value(QStringLiteral("index")).toInt());
        return settings.exec() == QDialog::Accepted ? 1 : 0;
    }
    if (dialog == QLatin1String("TVCShareSourceItem")) {
        auto *share = new TVCShareSourceItem(parent);
        share->setAttribute(Qt::WA_DeleteOnClose);
        share->setChannelData(data);
        share->show();
        return 1;
    }
    TVC_WARN(kModule, "Channels :%s %s", "dialog not available:", dialog.toUtf8().constData());
    return 0;
}

ChannelDialogOpener &opener()
{
    static ChannelDialogOpener current;
    return current;
}

} // namespace

int openChannelDialog(const QString &dialog, QVariantMap &data, QWidget *parent)
{
    const ChannelDialogOpener open = opener();
    return open ? open(dialog, data, parent) : openWidget(dialog, data, parent);
}

void setChannelDialogOpener(const ChannelDialogOpener &open)
{
    opener() = open;
}

void showChannelsSettings(int index)
{
    QVariantMap data = allChannelsData();
    data.insert(QStringLiteral("index"), index);
    openChannelDialog(QStringLiteral("ChannelsSettingsWidget"), data, TVCMainWindow::Get());
}

void showChannelsSettingsForPlatform(const QString &platformName)
{
    QVariantMap data = allChannelsData();
    data.insert(QStringLiteral("platform"), platformName);
    openChannelDialog(QStringLiteral("ChannelsSettingsWidget"), data, TVCMainWindow::Get());
}

void showChannelConfig(const QString &uuid)
{
    const QVariantMap record = store()->getChannelInfo(uuid);
    if (record.isEmpty())
        return;
    switch (getInfo(record, g_data_type, 0)) {
    case PlatformChannel:
        showLiveInfoOfChannel(uuid);
        break;
    case RtmpChannel:
        showEditRtmpChannel(uuid);
        break;
    default:
        break;
    }
}

void showLiveInfoOfChannel(const QString &uuid)
{
    const QVariantMap before = store()->getChannelInfo(uuid);
    if (before.isEmpty())
        return;
    QVariantMap data = before;
    openChannelDialog(QStringLiteral("TVCLiveInfoBase"), data, TVCMainWindow::Get());
    if (store()->getChannelInfo(uuid) != before)
        emit store()->channelModified(uuid);
}

void showEditRtmpChannel(const QString &uuid)
{
    TVCChannelDataAPI *channels = store();
    QVariantMap record = channels->getChannelInfo(uuid);
    if (record.isEmpty())
        return;
    if (openChannelDialog(QStringLiteral("TVCRtmpChannelView"), record, TVCMainWindow::Get()) != 1)
        return;
    // The editor's data belongs to the channel it was opened for.
    record[g_channelUUID] = uuid;
    record[g_displayLine1] = record.value(g_nickName);
    channels->backupChannelInfo(uuid);
    channels->setChannelInfos(record, false);
    emit channels->sigTryToUpdateChannel(uuid);
}

void showShareView(const QString &uuid)
{
    QVariantMap record = store()->getChannelInfo(uuid);
    if (record.isEmpty())
        return;
    if (getInfo(record, g_shareUrl).isEmpty() && getInfo(record, g_shareUrlTemp).isEmpty()) {
        TVCAlertView::warning(TVCMainWindow::Get(), tr("Alert.Title"),
                              tr("Channels.EmptyShareUrl").arg(translatePlatformName(getInfo(record, g_channelName))),
                              QDialogButtonBox::Ok, QDialogButtonBox::Ok);
        return;
    }
    openChannelDialog(QStringLiteral("TVCShareSourceItem"), record, TVCMainWindow::Get());
}

} // namespace ChannelData
