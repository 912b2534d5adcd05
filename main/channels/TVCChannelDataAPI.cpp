#include "TVCChannelDataAPI.h"

#include <QCoreApplication>
#include <QThread>

namespace {

QThread *g_storeThread = nullptr;

} // namespace

TVCChannelDataAPI *TVCChannelDataAPI::getInstance()
{
    static TVCChannelDataAPI *store = [] {
        auto *created = new TVCChannelDataAPI;
        g_storeThread = new QThread;
        g_storeThread->setObjectName(QStringLiteral("channel store"));
        created->moveToThread(g_storeThread);
        g_storeThread->start();
        return created;
    }();
    return store;
}

void TVCChannelDataAPI::shutdown()
{
    if (!g_storeThread)
        return;
    g_storeThread->quit();
    g_storeThread->wait();
    delete g_storeThread;
    g_storeThread = nullptr;
}

bool TVCChannelDataAPI::isLiving() const
{
    const int state = m_liveState.load();
    return state == StreamStarting || state == StreamStarted || state == StreamStopping;
}

bool TVCChannelDataAPI::isRecording() const
{
    const int state = m_recordState.load();
    return state == RecordStarting || state == RecordStarted || state == RecordStopping;
}

void TVCChannelDataAPI::setLiveState(int state)
{
    m_liveState.store(state);
    emit liveStateChanged(state);
}

void TVCChannelDataAPI::setRecordState(int state)
{
    m_recordState.store(state);
    emit recordingChanged(state);
}
