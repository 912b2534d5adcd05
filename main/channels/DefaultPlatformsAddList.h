#pragma once
// The row of platform buttons that the channel area shows while no channel is stored.

#include <QFrame>

class QHBoxLayout;

class DefaultPlatformsAddList : public QFrame {
    Q_OBJECT

public:
    explicit DefaultPlatformsAddList(QWidget *parent = nullptr);
    ~DefaultPlatformsAddList() override;

    // Finds the buttons' pictures in the resources on a worker, for the row to find them known.
    static void findPicturesAhead();

public slots:
    void runBtnCMD();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QHBoxLayout *m_platformsLayout = nullptr;
};
