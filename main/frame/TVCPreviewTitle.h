#pragma once
// The title bar over the preview: studio-mode, live and record states as style properties, the
// transition button of studio mode and the draw-pen mark.

#include <QFrame>

class QLabel;
class QPushButton;

class TVCPreviewTitle : public QFrame {
    Q_OBJECT

public:
    explicit TVCPreviewTitle(QWidget *parent = nullptr);

    void SetStudioModeStatus(bool studioMode);
    void OnLiveStatus(bool live);
    void OnRecordStatus(bool record);
    void SetDrawPenVisible(bool visible, bool studioMode);

    bool StudioMode() const { return m_studioMode; }
    bool Live() const { return m_live; }
    bool Recording() const { return m_record; }
    QPushButton *transitionButton() const { return m_transition; }

private:
    void setState(QWidget *widget, const char *name, bool on);

    QLabel *m_title = nullptr;
    QLabel *m_liveMark = nullptr;
    QLabel *m_recordMark = nullptr;
    QLabel *m_drawPenMark = nullptr;
    QPushButton *m_transition = nullptr;
    bool m_studioMode = false;
    bool m_live = false;
    bool m_record = false;
};
