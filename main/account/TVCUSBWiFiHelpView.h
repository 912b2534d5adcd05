#pragma once
// How to connect a phone as a camera, by Wi-Fi (a four-step guide with a tip) or by USB, with
// links to the phone app in the two app stores. A close only hides it: the main frame keeps one.

#include "TVCDialogView.h"
#include "frontkit-mainwindow.h"

#include <QFrame>
#include <QPointer>
#include <QSize>

class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;

class TVCWiFiUSBTipView : public QFrame {
    Q_OBJECT

public:
    explicit TVCWiFiUSBTipView(QWidget *parent = nullptr);

    // The height the description needs in its label's width, plus the frame around it.
    void fitHeight();

signals:
    void closed();

private slots:
    void on_closeBtn_clicked();

private:
    QLabel *m_content = nullptr;
};

class TVCWiFiStackView : public QFrame {
    Q_OBJECT

public:
    explicit TVCWiFiStackView(QWidget *parent = nullptr);

    int currentPage() const { return m_page; }
    TVCWiFiUSBTipView *tipView() const { return m_tip; }
    void updatePage();
    void updateTipViewGeometry();

signals:
    void sigUpdateTipView();

public slots:
    void buttonGroupSlot(int id);
    void on_leftPageBtn_clicked();
    void on_rightPageBtn_clicked();
    void on_tipsBtn_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QButtonGroup *m_group = nullptr;
    int m_page = 0;
    TVCWiFiUSBTipView *m_tip = nullptr;
    QPushButton *m_left = nullptr;
    QPushButton *m_right = nullptr;
    QPushButton *m_tipsBtn = nullptr;
    QLabel *m_pageLabel = nullptr;
    QLabel *m_tipLabel = nullptr;
};

class TVCUSBStackView : public QFrame {
    Q_OBJECT

public:
    explicit TVCUSBStackView(QWidget *parent = nullptr);
};

class TVCUSBWiFiHelpView : public TVCDialogView {
    Q_OBJECT

public:
    // The description's width and height are the view's default size.
    explicit TVCUSBWiFiHelpView(const DialogInfo &info = DialogInfo(300, 817, 5, 6), QWidget *parent = nullptr,
                                TVCDpiHelper dpiHelper = TVCDpiHelper());

    int currentPage() const { return m_page; }
    // The widget the first show places the view beside (the main frame's side bar); without one,
    // the main frame.
    void setPlacementAnchor(QWidget *anchor) { m_anchor = anchor; }

public slots:
    void buttonGroupSlot(int id);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QButtonGroup *m_group = nullptr;
    int m_page = 0;
    QStackedWidget *m_stack = nullptr;
    QPointer<QWidget> m_anchor;
    QSize m_defaultSize;
};
