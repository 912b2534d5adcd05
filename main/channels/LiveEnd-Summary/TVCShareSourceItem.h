#pragma once
// The pop-up card that shares a running broadcast of one channel: its page, its address to copy,
// and the Facebook and Twitter share pages for it.

#include "TVCToplevelView.h"

#include <QFrame>
#include <QVariantMap>

class ComplexHeaderIcon;
class QLabel;
class QPushButton;

// The frame around the address and the copy button; "checked" is for the style sheet only.
class CheckedFrame : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked)

public:
    using QFrame::QFrame;
    bool isChecked() const { return m_checked; }

public slots:
    void setChecked(bool checked);

signals:
    void checkedChanged(bool checked);

private:
    bool m_checked = false;
};

class TVCShareSourceItem : public TVCWidgetDpiAdapterHelper<QFrame> {
    Q_OBJECT

public:
    explicit TVCShareSourceItem(QWidget *parent = nullptr);
    ~TVCShareSourceItem() override;

    void setChannelData(const QVariantMap &record);

signals:
    void UrlCopied();

public slots:
    void onCopyPressed();
    void openUrl();
    void on_CloseBtn_clicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void moveToParentCenter();

    QVariantMap channelInfo;
    QLabel *m_titleLabel = nullptr;
    ComplexHeaderIcon *m_userIcon = nullptr;
    QLabel *m_nameLabel = nullptr;
    QPushButton *m_closeBtn = nullptr;
    QPushButton *m_gotoBtn = nullptr;
    CheckedFrame *m_urlFrame = nullptr;
    QPushButton *m_urlBtn = nullptr;
    QPushButton *m_copyBtn = nullptr;
    QPushButton *m_facebookBtn = nullptr;
    QPushButton *m_twitterBtn = nullptr;
};
