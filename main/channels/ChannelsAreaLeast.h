#pragma once
// least form until chops and chadd land: the operations and windows the channel strip opens.

#include <QFrame>
#include <QString>

namespace ChannelData {

// least form until chops lands
void loginAndAddChannel(const QString &platformName);
void showChannelErrorAlert();
void keepSingleSelectedSubChannel(const QString &uuid);
void showChannelsSettings(int index);
void showChannelConfig(const QString &uuid);
void showShareView(const QString &uuid);

} // namespace ChannelData

// least form until chadd lands: one button per default platform.
class DefaultPlatformsAddList : public QFrame {
    Q_OBJECT

public:
    explicit DefaultPlatformsAddList(QWidget *parent = nullptr);

public slots:
    void runBtnCMD();
};

// least form until chadd lands: the add-channel window with its close button.
class ChannelsAddWin : public QFrame {
    Q_OBJECT

public:
    explicit ChannelsAddWin(QWidget *parent = nullptr);
};
