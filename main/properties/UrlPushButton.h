#pragma once
// A push button that opens its target URL in the desktop's default handler when pressed.

#include <QPushButton>
#include <QUrl>

class UrlPushButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QUrl targetUrl READ targetUrl WRITE setTargetUrl)

public:
    explicit UrlPushButton(QWidget *parent = nullptr);

    void setTargetUrl(QUrl url);
    QUrl targetUrl();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QUrl m_targetUrl;
};
