#include "TVCNoticeView.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

TVCNoticeView::TVCNoticeView(const QString &content, const QString &title, const QString &detailLink,
                             QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), m_content(content), m_detailLink(detailLink), m_title(title)
{
    setObjectName(QStringLiteral("TVCNoticeView"));
    QWidget *area = this->TVCDialogView::content();
    auto *layout = new QVBoxLayout(area);
    auto *topLabel = new QLabel(title, area);
    topLabel->setObjectName(QStringLiteral("topLabel"));
    topLabel->setAlignment(Qt::AlignCenter);
    topLabel->setTextFormat(Qt::PlainText);
    auto *topWidget = new QStackedWidget(area);
    topWidget->setObjectName(QStringLiteral("topWidget"));
    auto *page = new QLabel(content, topWidget);
    page->setObjectName(QStringLiteral("page"));
    page->setTextFormat(Qt::PlainText);
    page->setWordWrap(true);
    auto *page2 = new QWidget(topWidget);
    page2->setObjectName(QStringLiteral("page_2"));
    topWidget->addWidget(page);
    topWidget->addWidget(page2);
    auto *line = new QFrame(area);
    line->setObjectName(QStringLiteral("lineView"));
    line->setFixedHeight(1);
    auto *learnMore = new QPushButton(tr("notice.bottom.learn.button.text"), area);
    learnMore->setObjectName(QStringLiteral("learnMoreButton"));
    learnMore->setVisible(!detailLink.isEmpty());
    auto *confirm = new QPushButton(tr("OK"), area);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    layout->addWidget(topLabel);
    layout->addWidget(topWidget, 1);
    layout->addWidget(line);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(learnMore);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    connect(confirm, &QPushButton::clicked, this, &TVCNoticeView::on_confirmButton_clicked);
    connect(learnMore, &QPushButton::clicked, this, &TVCNoticeView::on_learnMoreButton_clicked);
}

void TVCNoticeView::on_confirmButton_clicked()
{
    accept();
}

void TVCNoticeView::on_learnMoreButton_clicked()
{
    // The link comes from outside: only web addresses are opened.
    const QUrl url(m_detailLink);
    if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        QDesktopServices::openUrl(url);
    accept();
}
