#pragma once
// The page that covers a sticker list with nothing to show: an icon chosen by its page type, a
// text, and a retry button for network errors.

#include <QFrame>

class QLabel;
class QPushButton;

class NoDataPage : public QFrame {
    Q_OBJECT

public:
    enum PageType { NoData = 0, NetworkError = 1 };
    explicit NoDataPage(QWidget *parent = nullptr);

    // "pageType" of the icon; 0 hides the retry button, 1 shows it, others leave it.
    void SetPageType(int type);
    void setPageType(int type) { SetPageType(type); }
    void setNoDataTipText(const QString &text);
    QString noDataTipText() const;
    int pageType() const;
    bool retryVisible() const;

signals:
    void retryClicked();

private:
    QLabel *icon = nullptr;
    QLabel *text = nullptr;
    QPushButton *retry = nullptr;
};
