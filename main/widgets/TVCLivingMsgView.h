#pragma once
// The alert history: a frameless window listing every message since start, newest first, with
// relative times refreshed every second.

#include "TVCDialogView.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

class QCloseEvent;
class QHideEvent;
class QLabel;
class QShowEvent;
class QStackedWidget;
class QScrollArea;
class QVBoxLayout;

class TVCLivingMsgItem : public QWidget {
    Q_OBJECT

public:
    TVCLivingMsgItem(const QString &text, qint64 time, int type, QWidget *parent = nullptr);
    ~TVCLivingMsgItem() override;

    void SetMsg(const QString &text);
    void UpdateTime(qint64 currentTime);

    QString getText() const { return text; }
    qint64 getTime() const { return time; }
    int getType() const { return type; }
    void setTime(qint64 value) { time = value; }
    void setType(int value) { type = value; }

    QLabel *msgLabel() const;
    QLabel *timeLabel() const;

private:
    struct Form;
    Form *ui;
    QString text;
    qint64 time;
    int type;
};

class TVCLivingMsgView : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCLivingMsgView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCLivingMsgView() override;

    void AddMsgItem(const QString &text, qint64 time, int type);
    void ClearMsgItems();
    // The text with every occurrence of url (any case) made a link showing shownText, line feeds
    // as breaks. The text is escaped first, and only an http or https url becomes a link.
    static QString GetLinkText(const QString &text, const QString &url, const QString &shownText);
    void setViewVisible(bool visible);

    const QList<QWidget *> &msgItems() const { return items; }
    QStackedWidget *stackedWidget() const;

signals:
    void hideSignal();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void refreshTick();

private:
    struct Form;

    Form *ui;
    qint64 lastRefreshTime = 0;
    QList<QWidget *> items;
    QTimer refreshTimer;
};

// Opens a link of a message label in the system browser, only for http and https.
void tvc_open_msg_link(const QString &link);
