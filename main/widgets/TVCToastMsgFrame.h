#pragma once
// The in-panel message: a framed text with a close button that hides itself after 5000 ms.

#include <QFrame>
#include <QTimer>

class QPushButton;
class QResizeEvent;
class QTextEdit;

class TVCToastMsgFrame : public QFrame {
    Q_OBJECT

public:
    explicit TVCToastMsgFrame(QWidget *parent = nullptr);
    ~TVCToastMsgFrame() override;

    void SetMessage(const QString &text);
    void SetShowWidth(int width);
    void ShowMsg();
    void HideMsg();
    QString GetMessage() const;

signals:
    void resizeFinished();

public slots:
    void resizeToContent();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *closeButton = nullptr;
    QTextEdit *textEdit = nullptr;
    int showWidth = 0;
    QTimer hideTimer;
};
