#pragma once
// The go-live and record buttons at the end of the channel strip: clicks become state requests
// to the channel store, and the store's states are mirrored back onto the buttons.

#include <QFrame>
#include <QString>

class QPushButton;
class TVCAddingFrame;

class GoLivePannel : public QFrame {
    Q_OBJECT

public:
    explicit GoLivePannel(QWidget *parent = nullptr);

    void holdOnGolive(bool hold);

    QPushButton *goLiveButton() const { return m_goLive; }
    QPushButton *recordButton() const { return m_record; }
    TVCAddingFrame *loadingFrame() const { return m_loading; }

public slots:
    void on_GoLiveShift_toggled(bool isCheck);
    void on_Record_toggled(bool isCheck);
    void toggleBroadcast(bool toStart = true);
    void toggleRecord(bool isStart = true);
    void updateGoliveButton(int state);
    void updateRecordButton(int state);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QPushButton *m_goLive = nullptr;
    QPushButton *m_record = nullptr;
    TVCAddingFrame *m_loading = nullptr;
    const QString m_goLiveText;
    const QString m_finishLiveText;
    const QString m_finishRehearsalText;
    bool m_broadcastBusy = false;
    bool m_recordBusy = false;
};
