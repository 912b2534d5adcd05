#pragma once
// The remote chat's window: the guide page of the remote chat lab in an embedded browser. Its
// destruction stops the remote chat's servers.

#include "TVCDialogView.h"

#include <QPointer>

class QFrame;
class QVBoxLayout;

class TVCRemoteChatView : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCRemoteChatView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCRemoteChatView() override;

    void openUrl(const QString &url);
    QWidget *browserWidget() const { return m_browser; }

private:
    QFrame *cefBackView;
    QVBoxLayout *verticalLayout_2;
    QPointer<QWidget> m_browser;
};
