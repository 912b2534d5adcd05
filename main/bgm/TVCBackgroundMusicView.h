#pragma once
// The background-music dock in its least form: a top-level window with the player's play button,
// driven by the media events of the background-music sources, which the main window forwards to
// it queued. The playlist, the library and the transport come later.

#include <QHash>
#include <QString>
#include <QWidget>

#include <obs.h>

class QPushButton;

class TVCBackgroundMusicView : public QWidget {
    Q_OBJECT

public:
    // What the dock keeps of one background-music source.
    struct PlayerState {
        // The last state a handler took in; none before the first.
        obs_media_state state = OBS_MEDIA_STATE_NONE;
        bool loading = false;
    };

    explicit TVCBackgroundMusicView(QWidget *parent = nullptr);

    // The source the player shows; the others' events only update what is kept of them.
    void SetCurrentSource(const QString &name);
    QString currentSource() const { return m_current; }
    PlayerState playerState(const QString &name) const { return m_states.value(name); }

public slots:
    // Dispatches by state, only for a source that still exists by that name.
    void OnMediaStateChanged(QString name, obs_media_state state);
    // Ignored while the network is down; isOpen is not used.
    void UpdateLoadUIState(QString name, bool load, bool isOpen);
    void OnPropertiesChanged(QString name);
    void OnMediaRestarted(QString name);

signals:
    // After a media event changed what is kept of the source.
    void playerStateChanged(QString name);

private:
    void UpdateStatuPlayling(const QString &name);
    void UpdateOpeningUIState(const QString &name);
    void UpdatePauseUIState(const QString &name);
    void UpdateStopUIState(const QString &name);
    void UpdateErrorUIState(const QString &name, bool gotoNextSongs);
    void setState(const QString &name, obs_media_state state);
    // The play button shows "pause" while the current source plays, and hides while it loads.
    void UpdatePlayerUI();

    QString m_current;
    QHash<QString, PlayerState> m_states;
    QPushButton *m_playBtn = nullptr;
};
