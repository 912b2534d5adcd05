#pragma once
// The live chat window: one tab per selected chat platform (and "All" for two or more), each
// showing its chat page in a browser made on first show; a placeholder page when no chat can be
// shown. Only the window's own local pages are sinks of the chat events and reach the bridge.

#include "TVCDialogView.h"

#include <QLabel>
#include <QPointer>
#include <QString>

#include <string>
#include <vector>

class QCefWidget;
class QCefCookieManager;
class QPushButton;
class QHBoxLayout;
class QScrollArea;
class QStackedWidget;
class QSpacerItem;

class TVCChatDialog : public TVCDialogView {
    Q_OBJECT

public:
    struct ChatTabInfo {
        QPointer<QWidget> widget;
        QPushButton *button = nullptr;
        std::string url;
        bool browserCreated = false;
    };

    explicit TVCChatDialog(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCChatDialog() override;

    int selectedIndex() const { return selectIndex; }
    const std::vector<ChatTabInfo> &tabInfos() const { return tabs; }
    QPushButton *fontZoomButton() const { return fontButton; }
    void setTabUrl(int index, const std::string &url, bool force);

signals:
    void chatShowOrHide(bool show);
    void fontBtnDisabled();

public slots:
    void changedSelectIndex(int index);
    void channelRemoveToDeleteCef(int index);
    void fontZoomButtonClicked();
    void updateFontBtnStatus();
    void refreshUI();
    void facebookPrivateChatChanged(bool oldPrivate, bool newPrivate);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void onPageMessage(const QString &type, const QString &message);
    void onPageUrlChanged(const QString &url);

private:
    static void jsSink(const char *eventName, const char *json, void *param);
    static void onLogout(int event, const QList<QVariant> &params, void *param);
    void reinitForLogout();
    void deliverToPages(const QString &eventName, const QString &json);
    bool isLocalBrowser(const QObject *object) const;
    void initUi();
    void buildPlaceholder(QWidget *page);
    void refreshTabButtons();
    void refreshTabSelection();
    void adjustTabSpacing();
    void setSelectIndex(int index);
    void showTab(int index);
    void showTabWidget(int index);
    void nudgeWindowSize();
    QWidget *createCefWidget(int index);
    void refreshRemoteChatUrl(int index, const QVariantMap &record, bool force);
    void updateRtmpPlaceholderText();
    int visibleTabCount() const;
    // One toast at a time over the page, for 5 s or until its close button.
    void createToast();
    void adjustToastGeometry();
    void showUnsupportedToast();

    QWidget *titleWidget = nullptr;
    QScrollArea *scrollArea = nullptr;
    QHBoxLayout *tabLayout = nullptr;
    QHBoxLayout *titleLayout = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QCefCookieManager *cookieManager = nullptr;
    QLabel *placeholderTextLabel = nullptr;
    QWidget *onePlatformSourceButton = nullptr;
    QPushButton *fontButton = nullptr;
    std::vector<ChatTabInfo> tabs;
    bool firstRefresh = true;
    int selectIndex = 9;
    QSpacerItem *tabSpacer = nullptr;
    QPointer<QLabel> toastLabel;
    bool pendingToast = false;

public:
    QLabel *toast() const { return toastLabel; }
};
