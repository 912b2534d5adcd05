#pragma once
// The 40-pixel title bar over the preview: the studio-mode captions and apply button, the
// draw-pen caption, and the broadcast and recording timers.

#include <QFrame>

class QLabel;
class QPushButton;
class TVCTimerDisplay;

class TVCPreviewTitle : public QFrame {
    Q_OBJECT

public:
    explicit TVCPreviewTitle(QWidget *parent = nullptr);

    void OnStudioModeStatus(bool studioMode);
    void SetStudioModeStatus(bool studioMode) { OnStudioModeStatus(studioMode); }
    // The broadcast display (a rehearsal when the channel store rehearses) and the recording one.
    void OnLiveStatus(bool live);
    void OnRecordStatus(bool record);
    void SetDrawPenVisible(bool visible, bool studioMode);

    bool StudioMode() const { return m_studioMode; }
    bool Live() const { return m_live; }
    bool Recording() const { return m_record; }
    QPushButton *transitionButton() const { return m_transition; }
    TVCTimerDisplay *liveDisplay() const { return m_liveDisplay; }
    TVCTimerDisplay *recordDisplay() const { return m_recordDisplay; }
    QLabel *separator() const { return m_separator; }
    // The moment the broadcast display was last started or stopped (seconds since 1970, UTC).
    uint liveStartTimeStamp() const;

private:
    void setState(QWidget *widget, const char *name, bool on);

    QLabel *m_captionBox = nullptr;
    QLabel *m_editCaption = nullptr;
    QLabel *m_drawPenCaption = nullptr;
    QPushButton *m_transition = nullptr;
    TVCTimerDisplay *m_liveDisplay = nullptr;
    TVCTimerDisplay *m_recordDisplay = nullptr;
    QLabel *m_separator = nullptr;
    bool m_studioMode = false;
    bool m_live = false;
    bool m_record = false;
};
