#pragma once
// The row of platform buttons that the channel area shows while no channel is stored.

#include <QFrame>

class QHBoxLayout;

class DefaultPlatformsAddList : public QFrame {
    Q_OBJECT

public:
    explicit DefaultPlatformsAddList(QWidget *parent = nullptr);
    ~DefaultPlatformsAddList() override;

public slots:
    void runBtnCMD();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QHBoxLayout *m_platformsLayout = nullptr;
};
