#include "TVCBackgroundMusicView.h"

#include "frontkit-channels.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <obs.hpp>

TVCBackgroundMusicView::TVCBackgroundMusicView(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TVCBackgroundMusicView"));
    setWindowTitle(tr("Bgm.Title"));
    auto *layout = new QVBoxLayout(this);
    m_playBtn = new QPushButton(this);
    m_playBtn->setObjectName(QStringLiteral("playBtn"));
    layout->addWidget(m_playBtn);
    UpdatePlayerUI();
}

void TVCBackgroundMusicView::SetCurrentSource(const QString &name)
{
    m_current = name;
    UpdatePlayerUI();
}

void TVCBackgroundMusicView::OnMediaStateChanged(QString name, obs_media_state state)
{
    OBSSourceAutoRelease source = obs_get_source_by_name(name.toUtf8().constData());
    if (!source)
        return;
    switch (state) {
    case OBS_MEDIA_STATE_PLAYING:
        UpdateStatuPlayling(name);
        break;
    case OBS_MEDIA_STATE_OPENING:
        UpdateOpeningUIState(name);
        break;
    case OBS_MEDIA_STATE_PAUSED:
        UpdatePauseUIState(name);
        break;
    case OBS_MEDIA_STATE_STOPPED:
        UpdateStopUIState(name);
        break;
    case OBS_MEDIA_STATE_ERROR:
        UpdateErrorUIState(name, true);
        break;
    default:
        break;
    }
}

void TVCBackgroundMusicView::UpdateLoadUIState(QString name, bool load, bool)
{
    if (!tvc_get_network_state())
        return;
    m_states[name].loading = name == m_current && load;
    UpdatePlayerUI();
    emit playerStateChanged(name);
}

void TVCBackgroundMusicView::OnPropertiesChanged(QString) {}

void TVCBackgroundMusicView::OnMediaRestarted(QString) {}

void TVCBackgroundMusicView::UpdateStatuPlayling(const QString &name)
{
    setState(name, OBS_MEDIA_STATE_PLAYING);
}

void TVCBackgroundMusicView::UpdateOpeningUIState(const QString &name)
{
    setState(name, OBS_MEDIA_STATE_OPENING);
}

void TVCBackgroundMusicView::UpdatePauseUIState(const QString &name)
{
    setState(name, OBS_MEDIA_STATE_PAUSED);
}

void TVCBackgroundMusicView::UpdateStopUIState(const QString &name)
{
    setState(name, OBS_MEDIA_STATE_STOPPED);
}

void TVCBackgroundMusicView::UpdateErrorUIState(const QString &name, bool)
{
    setState(name, OBS_MEDIA_STATE_ERROR);
}

void TVCBackgroundMusicView::setState(const QString &name, obs_media_state state)
{
    m_states[name].state = state;
    UpdatePlayerUI();
    emit playerStateChanged(name);
}

void TVCBackgroundMusicView::UpdatePlayerUI()
{
    const PlayerState current = m_states.value(m_current);
    const bool playing = !m_current.isEmpty() && current.state == OBS_MEDIA_STATE_PLAYING;
    m_playBtn->setProperty("state", playing ? QStringLiteral("pause") : QStringLiteral("play"));
    m_playBtn->setVisible(!current.loading);
}
