// The main window's small questions: the channel store's states as names, the web pages'
// language, the selected row, the launcher's update results and the shopping-only test.
#include "TVCBasic.h"

#include "BasicOutputHandler.h"
#include "ChannelCommonFunctions.h"
#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCChannelDataAPI.h"
#include "TVCCommonFunc.h"
#include "TVCMainView.h"
#include "TVCPreviewTitle.h"
#include "SourceTree.h"
#include "channel-data.h"
#include "tracelog.h"

#include <QStringList>

#include <iterator>

// The state number is the index into the table, so the order of the names has to follow the
// numbering of the channel store. State 4 gives "streamStarted"; -1 or 10 falls outside the ten
// names and gives an empty string.
QString TVCBasic::liveStateText(int state)
{
    static const char *const kNames[] = {"readyState",    "broadcastGo",      "canBroadcastState", "streamStarting",
                                         "streamStarted", "stopBroadcastGo",  "canBroadcastStop",  "streamStopping",
                                         "streamStopped", "streamEnd"};
    return state >= 0 && state < int(std::size(kNames)) ? QString::fromLatin1(kNames[state]) : QString();
}

// Works as liveStateText does, with seven names: 3 gives "recordStarted" and 7 gives an empty
// string.
QString TVCBasic::recordStateText(int state)
{
    static const char *const kNames[] = {"recordReady",  "canRecord",      "recordStarting", "recordStarted",
                                         "recordStopGo", "recordStopping", "recordStopped"};
    return state >= 0 && state < int(std::size(kNames)) ? QString::fromLatin1(kNames[state]) : QString();
}

// The answer is a set of bits: 2 for the stream, 4 for the recording, 8 for the replay buffer, 16
// for the virtual camera. Streaming while recording gives 2 | 4 = 6. With no bit set the result is
// 1, so 0 is not returned.
int TVCBasic::getCurrentOutputState() const
{
    // The channel store counts from "canBroadcastState" on, and for any record state but ready.
    const TVCChannelDataAPI *channels = TVCChannelDataAPI::getInstance();
    int state = 0;
    // The output handler and the channel store are both asked, as either can be ahead of the
    // other. The unsigned cast turns a negative state into a huge number, which counts as
    // streaming too.
    if ((outputHandler && (outputHandler->streamingActive || outputHandler->delayActive))
        || unsigned(channels->currentBroadcastState()) > 1u)
        state |= 2;
    if ((outputHandler && outputHandler->recordingActive) || channels->currentRecordState() != ChannelData::RecordReady)
        state |= 4;
    if (outputHandler && outputHandler->replayBufferActive)
        state |= 8;
    if (outputHandler && outputHandler->virtualCamActive)
        state |= 16;
    return state ? state : 1;
}

QString TVCBasic::getStreamState() const
{
    return liveStateText(TVCChannelDataAPI::getInstance()->currentBroadcastState());
}

QString TVCBasic::getRecordState() const
{
    return recordStateText(TVCChannelDataAPI::getInstance()->currentRecordState());
}

// 0 means there is no start time to give, because the form or the preview title is missing.
uint TVCBasic::getStartTimeStamp() const
{
    return ui && ui->previewTitle ? ui->previewTitle->liveStartTimeStamp() : 0;
}

// Needs the form to be built, as ui is not checked. Several selected rows give false even when
// item is among them.
bool TVCBasic::isOnlySelectedItem(obs_sceneitem_t *item) const
{
    const QModelIndexList rows = ui->sources->selectionModel()->selectedRows();
    return rows.size() == 1 && ui->sources->Get(rows.first().row()) == item;
}

void TVCBasic::readLauncherUpdateData()
{
    const QVariantMap data =
        tvc_read_update_messages({QStringLiteral("UpdateResult"), QStringLiteral("UpdateIsForceUpdate"),
                                  QStringLiteral("UpdateVersion"), QStringLiteral("UpdateFileUrl"),
                                  QStringLiteral("UpdateInfoUrl")});
    // A key the launcher did not deliver reads as 0, false or an empty string.
    const int result = data.value(QStringLiteral("UpdateResult")).toInt();
    // 1 and 2 are taken over, 3 becomes 0, and another number, such as the 0 of a missing key,
    // leaves the earlier result standing. The fields below are overwritten in each case.
    if (result == 1 || result == 2)
        m_checkUpdateResult = result;
    else if (result == 3)
        m_checkUpdateResult = 0;
    m_updateForceUpdate = data.value(QStringLiteral("UpdateIsForceUpdate")).toBool();
    m_updateVersion = data.value(QStringLiteral("UpdateVersion")).toString();
    m_updateFileUrl = data.value(QStringLiteral("UpdateFileUrl")).toString();
    m_updateInfoUrl = data.value(QStringLiteral("UpdateInfoUrl")).toString();
    tvc_logex(false, TVC_LOG_INFO, "main/update", __FILE__, __LINE__, {{"flow", "AppInit"}}, 5,
             "Get the update data of the launcher, m_updateForceUpdate is %s , m_updateVersion is %s , "
             "m_updateFileUrl is %s , m_updateInfoUrl is %s , updateResult is %d",
             m_updateForceUpdate ? "true" : "false", m_updateVersion.toUtf8().constData(),
             m_updateFileUrl.toUtf8().constData(), m_updateInfoUrl.toUtf8().constData(), result);
    // Result 1 alone lights the mark and the badge; 0 and 2 switch them off.
    setAboutUpdateMark(m_checkUpdateResult == 1);
    if (auto *frame = qobject_cast<TVCMainView *>(mainView))
        frame->showUpdateBadge(m_checkUpdateResult == 1);
}

// One channel that does not fit ends the search with false. To fit, a record must hold data, have
// type 1 or 3 and carry exactly the expected channel name.
bool TVCBasic::isOnlyShoppingLiveSelected()
{
    const auto channels = TVCChannelDataAPI::getInstance()->getCurrentSelectedChannels(ChannelData::NoType);
    for (const QVariantMap &record : channels) {
        // The default 0 makes a record without a type fail the test below.
        const int type = ChannelData::getInfo(record, channel_data::g_data_type, 0);
        if (record.isEmpty() || (type != 1 && type != 3)
            || ChannelData::getInfo(record, channel_data::g_channelName, QString()) != QLatin1String("Kelto Shopping LIVE"))
            return false;
    }
    // No channel selected counts as shopping-only too.
    return true;
}
