#pragma once
// The toast: the newest message for 5000 ms over the main frame's content area.

#include <QLabel>

class QMouseEvent;
class QTimer;

class TVCToastMsgPopup : public QLabel {
    Q_OBJECT

public:
    explicit TVCToastMsgPopup(QWidget *parent = nullptr);
    ~TVCToastMsgPopup() override;

    void showMsg(const QString &text, int type);

    QTimer *timer() const { return hideTimer; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QTimer *hideTimer = nullptr;
};
