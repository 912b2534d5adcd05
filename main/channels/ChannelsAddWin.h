#pragma once
// The add-channel window: a grid of the platforms a user can sign in to, each marked linked once
// such a channel is stored, and a separate button for a custom RTMP destination.

#include "ChannelOperations.h"
#include "TVCToplevelView.h"

#include <QFrame>
#include <QString>

class ComplexButton;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;


class ChannelsAddWin : public TVCWidgetDpiAdapterHelper<QFrame> {
    Q_OBJECT

public:
    explicit ChannelsAddWin(QWidget *parent = nullptr);
    ~ChannelsAddWin() override;

public slots:
    void runBtnCMD();
    void on_ClosePtn_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setupForm();
    void retranslate();
    void addPlatformButtons();
    void setupRtmpButton(const QString &platformName);
    void updateLinkedStates();

    QPushButton *m_closeButton = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_noteLabel = nullptr;
    QScrollArea *m_list = nullptr;
    QWidget *m_contents = nullptr;
    QGridLayout *m_grid = nullptr;
    ComplexButton *m_addRtmpButton = nullptr;
};
