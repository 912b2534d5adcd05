#pragma once
// The remote chat's window: the guide page of the remote chat lab in an embedded browser, and
// below it the devices that joined, with the button that lets one more join. Its destruction
// stops the remote chat's servers.

#include "TVCDialogView.h"

#include <QPointer>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

class TVCRemoteChatView : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCRemoteChatView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCRemoteChatView() override;

    void openUrl(const QString &url);
    QWidget *browserWidget() const { return m_browser; }
    // The joined devices' addresses, whether one more may join now, and a device just refused.
    void showDevices(const QStringList &joined, bool freePlace, const QString &refused = QString());

signals:
    // The user let one more device join.
    void anotherDeviceAllowed();

private:
    QFrame *cefBackView;
    QVBoxLayout *verticalLayout_2;
    QLabel *devicesLabel;
    QPushButton *addDeviceButton;
    QPointer<QWidget> m_browser;
};
