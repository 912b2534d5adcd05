#include "TVCToastView.h"
#include "link-opener.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

// The icon, message and close button on the frame's content; object names are style selectors.
struct TVCToastView::Form {
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *iconLabel = nullptr;
    QLabel *messageLabel = nullptr;
    QPushButton *closeButton = nullptr;

    void setupUi(QWidget *frame)
    {
        if (frame->objectName().isEmpty())
            frame->setObjectName(QStringLiteral("TVCToastView"));
        frame->resize(303, 208);

        horizontalLayout = new QHBoxLayout(frame);
        horizontalLayout->setSpacing(15);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setContentsMargins(30, 30, 30, 30);

        iconLabel = new QLabel(frame);
        iconLabel->setObjectName(QStringLiteral("iconLabel"));
        horizontalLayout->addWidget(iconLabel);

        messageLabel = new QLabel(frame);
        messageLabel->setObjectName(QStringLiteral("messageLabel"));
        messageLabel->setWordWrap(true);
        tvc_open_label_links(messageLabel, "TVCToastView");
        horizontalLayout->addWidget(messageLabel);

        closeButton = new QPushButton(frame);
        closeButton->setObjectName(QStringLiteral("closeButton"));
        horizontalLayout->addWidget(closeButton);

        horizontalLayout->setStretch(1, 1);

        frame->setWindowTitle(QCoreApplication::translate("TVCToastView", "Frame"));
        iconLabel->setText(QString());
        messageLabel->setText(QString());
        closeButton->setText(QString());
    }
};

TVCToastView::TVCToastView(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), ui(new Form)
{
    setHasCaption(false);
    ui->setupUi(content());
    // The frame would open at the dialog frame's own size; the toast takes its form's size and
    // the one-pixel border, scaled for its monitor.
    dpiHelper.setInitSize(this, QSize(303 + 2, 208 + 2));
    connect(ui->closeButton, &QPushButton::clicked, this, &QWidget::hide);
    ui->closeButton->hide();
}

TVCToastView::~TVCToastView()
{
    delete ui;
}

void TVCToastView::show(Icon newIcon, const QString &message, int timeout)
{
    // A second show replaces the pending time-out: the new one counts from now.
    if (hideTimer) {
        hideTimer->stop();
        hideTimer->deleteLater();
        hideTimer = nullptr;
    }

    setIcon(newIcon);
    setMessage(message);
    // Rules that select on the icon property apply only after a repolish.
    style()->unpolish(this);
    style()->polish(this);

    if (timeout > 0) {
        hideTimer = new QTimer(this);
        hideTimer->setSingleShot(true);
        connect(hideTimer, &QTimer::timeout, this, &TVCToastView::autoHide);
        hideTimer->start(timeout);
    }
    QWidget::show();
}

void TVCToastView::setIcon(Icon newIcon)
{
    icon = newIcon;
}

TVCToastView::Icon TVCToastView::getIcon() const
{
    return icon;
}

void TVCToastView::setMessage(const QString &message)
{
    ui->messageLabel->setText(message);
}

void TVCToastView::setPixmap(const QPixmap &pixmap)
{
    ui->iconLabel->setPixmap(pixmap);
}

QPixmap TVCToastView::getPixmap() const
{
    return ui->iconLabel->pixmap(Qt::ReturnByValue);
}

void TVCToastView::autoHide()
{
    hide();
    if (hideTimer) {
        hideTimer->deleteLater(); // it is emitting right now
        hideTimer = nullptr;
    }
}
