/*
 * Lays a count badge over a push button and turns clicks on either into the one signal
 * clickButton. The widget filters its own events: a left press that the children leave to it makes
 * the filter emit the button's clicked signal, which takes the same connection as an ordinary
 * click. setNum drives the badge and keeps the number for getNumText.
 */
#include "TVCToastButton.h"

#include "frontkit.h"
#include "TVCDpiHelper.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

struct TVCToastButton::Form {
    QHBoxLayout *layout = nullptr;
    QPushButton *pushButton = nullptr;
};

TVCToastButton::TVCToastButton(QWidget *parent) : QWidget(parent), ui(new Form)
{
    setMouseTracking(true);
    ui->layout = new QHBoxLayout(this);
    ui->layout->setObjectName(QStringLiteral("horizontalLayout"));
    ui->layout->setSpacing(0);
    ui->layout->setContentsMargins(0, 0, 0, 0);
    ui->pushButton = new QPushButton(this);
    ui->pushButton->setObjectName(QStringLiteral("pushButton"));
    ui->layout->addWidget(ui->pushButton, 0, Qt::AlignCenter);
    installEventFilter(this);

    connect(ui->pushButton, &QPushButton::clicked, this, &TVCToastButton::clickButton);

    numLabel = new QLabel(this);
    numLabel->setObjectName(QStringLiteral("alertNumLabel"));
    numLabel->setAlignment(Qt::AlignCenter);
    numLabel->setProperty("maxNum", false);
    tvc_flush_style(numLabel);
    // The badge is not in the layout and overlaps the button, so it has to stand above the button
    // in the stacking order to be seen.
    numLabel->raise();
    ui->pushButton->lower();
    numLabel->hide();

    placeBadge(1.0);
    TVCDpiHelper().notifyDpiChanged(this, [this](double dpi) { placeBadge(dpi); });
}

TVCToastButton::~TVCToastButton()
{
    // This frees only the struct; the layout and the button are children of this widget and go
    // with it.
    delete ui;
}

QPushButton *TVCToastButton::getButton() const
{
    return ui->pushButton;
}

void TVCToastButton::placeBadge(double scale)
{
    // At a width of 40 the centre is x = 19, so a scale of 1.5 puts the badge at 19 + 3 = 22.
    numLabel->move(static_cast<int>(rect().center().x() + 2 * scale), 0);
}

bool TVCToastButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // A press anywhere on the counter, the badge included, is a click of the button.
        emit ui->pushButton->clicked(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TVCToastButton::setNum(int value)
{
    qDebug() << "num =" << value;
    if (value <= 0) {
        numLabel->hide();
    } else {
        numLabel->setProperty("maxNum", false);
        // Qt does not restyle a widget when a dynamic property changes, so the style is flushed
        // after the change.
        tvc_flush_style(numLabel);
        numLabel->setNum(value);
        if (value >= 9) {
            numLabel->setProperty("maxNum", true);
            tvc_flush_style(numLabel);
            numLabel->setText(QStringLiteral("9+"));
        }
        numLabel->show();
    }
    count = value;
    update();
}

QString TVCToastButton::getNumText() const
{
    return count < 10 ? QString::number(count) : QStringLiteral("9+");
}

void TVCToastButton::setShowAlert(bool showAlert)
{
    ui->pushButton->setProperty("showAlert", showAlert);
    tvc_flush_style(ui->pushButton);
}
