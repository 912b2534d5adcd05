#pragma once
// The scene panel of the main window: its display mode, the studio-mode and badge states that
// mark its tiles, and the transition of studio mode.

#include <QFrame>

#include <obs.hpp>

class QComboBox;
class QSpinBox;

class TVCSceneListView : public QFrame {
    Q_OBJECT

public:
    explicit TVCSceneListView(QWidget *parent = nullptr);

    // 0 grid, 1 list, 2 text only; other values are ignored.
    void SetSceneDisplayMethod(int method);
    int GetSceneDisplayMethod() const { return m_displayMethod; }

    // Each state change queues a refresh of the scene badges.
    void SetStudioMode(bool studioMode);
    void SetLiveState(bool live);
    void SetRecordState(bool record);
    bool StudioMode() const { return m_studioMode; }
    bool LiveState() const { return m_live; }
    bool RecordState() const { return m_record; }
    void AsyncRefreshSceneBadge();
    int badgeRefreshCount() const { return m_badgeRefreshes; }

    // The current transition (a new reference; none while no transition is registered), its
    // selector and the duration value.
    OBSSource GetCurrentTransition() const { return m_transition; }
    void SetCurrentTransition(obs_source_t *transition) { m_transition = transition; }
    QComboBox *GetTransitionCombobox() const { return m_transitionCombo; }
    QSpinBox *GetTransitionDurationSpinBox() const { return m_durationSpin; }
    int GetTransitionDuration() const;
    void SetTransitionDuration(int duration);

private:
    int m_displayMethod = 0;
    bool m_studioMode = false;
    bool m_live = false;
    bool m_record = false;
    bool m_badgeRefreshQueued = false;
    int m_badgeRefreshes = 0;
    OBSSource m_transition;
    QComboBox *m_transitionCombo = nullptr;
    QSpinBox *m_durationSpin = nullptr;
};
