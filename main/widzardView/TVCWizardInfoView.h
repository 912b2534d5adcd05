#pragma once
// A card of the launch wizard: an icon, a main text and a line of small texts (time, point,
// tip); the schedule card can show a loading spinner. The theme tells the kinds apart by "type".

#include <QPushButton>

class QFrame;
class QLabel;
class QTimer;

class TVCWizardInfoView : public QPushButton {
    Q_OBJECT

public:
    // 0 alert, 1 calendar, 2 blog, 3 que.
    explicit TVCWizardInfoView(int type, QWidget *parent = nullptr);
    ~TVCWizardInfoView() override;

    void setType(int type);
    int type() const { return m_type; }
    // The title shows enabled, and the bottom line, only when the time text is not empty.
    void setInfo(const QString &title, const QString &timeStr, const QString &tipStr);
    void setTitleText(const QString &text);
    void setTimeText(const QString &text);
    void setTipText(const QString &text);
    void setLoading(bool on);

    QTimer *loadingTimer() const { return m_loadingTimer; }

private:
    void stepSpinner();

    int m_type = 0;
    QString m_loadingImagePattern;
    QTimer *m_loadingTimer = nullptr;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_loading = nullptr;
    QLabel *m_infoLabel = nullptr;
    QFrame *m_infoFrame = nullptr;
    QLabel *m_timeLabel = nullptr;
    QLabel *m_pointLabel = nullptr;
    QLabel *m_tipLabel = nullptr;
};
