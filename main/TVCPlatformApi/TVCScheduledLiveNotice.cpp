/*
 * Builds a small dialog with one button and keeps its title line fitted to the space it has. The
 * constructor lays out the labels, then watches the title label through an event filter, which
 * shortens the stored title again at each resize. The OK button reaches its slot through its
 * object name, so the names set here are part of the wiring.
 */
#include "TVCScheduledLiveNotice.h"

#include "tracelog.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

// Plain text shows a broadcast title literally even when it contains markup.
QLabel *plainLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

} // namespace

TVCScheLiveNotice::TVCScheLiveNotice(const QString &title_, const QString &startTime, QWidget *parent,
                                     TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), title(title_)
{
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(83)});
    setResizeEnabled(false);

    QWidget *body = content();
    body->setObjectName(QStringLiteral("TVCScheLiveNotice"));
    setWindowTitle(tr("Alert.Title"));
    auto *column = new QVBoxLayout(body);
    column->setSpacing(20);
    column->setContentsMargins(19, 35, 19, 29);

    auto *messageBox = new QVBoxLayout();
    messageBox->setContentsMargins(0, 0, 0, 12);
    messageLabel = plainLabel(body, "messageLabel", tr("Alert.Title"));
    messageBox->addWidget(messageLabel);
    column->addLayout(messageBox);

    auto *infoFrame = new QFrame(body);
    infoFrame->setObjectName(QStringLiteral("infoFrame"));
    auto *info = new QVBoxLayout(infoFrame);
    info->setSpacing(3);
    info->setContentsMargins(10, 16, 10, 0);
    scheLiveTitleLabel = plainLabel(infoFrame, "scheLiveTitleLabel", QString());
    scheLiveStartTimeLabel = plainLabel(infoFrame, "scheLiveStartTimeLabel", startTime);
    // The title is elided to the label's width; it must not hold the dialog open to its length.
    scheLiveTitleLabel->setMinimumWidth(1);
    scheLiveTitleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    info->addWidget(scheLiveTitleLabel);
    info->addWidget(scheLiveStartTimeLabel);
    info->addStretch(1);
    column->addWidget(infoFrame, 1);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->setContentsMargins(0, 10, 0, 0);
    okButton = new QPushButton(tr("OK"), body);
    okButton->setObjectName(QStringLiteral("okButton"));
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Joins okButton's clicked signal to on_okButton_clicked by name, so it has to run after the
    // button is named and placed. Renaming only one of the two breaks the link without a compile
    // error.
    QMetaObject::connectSlotsByName(this);

    // Installed before the title is set and the dialog shown, so the first layout already elides
    // it.
    scheLiveTitleLabel->installEventFilter(this);
    scheLiveTitleLabel->setText(title);
    message = tr("Schedule.Live.Notice.Message");
    messageLabel->setText(message);
    activateWindow();
}

// Elides from the stored title, so a wider label gets its text back. The label's width ignores its
// text, so setting the text here does not start another round of resizing. The event is passed on
// in either case.
bool TVCScheLiveNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == scheLiveTitleLabel && event->type() == QEvent::Resize)
        scheLiveTitleLabel->setText(scheLiveTitleLabel->fontMetrics().elidedText(title, Qt::ElideRight,
                                                                                 scheLiveTitleLabel->width()));
    return TVCDialogView::eventFilter(watched, event);
}

void TVCScheLiveNotice::on_okButton_clicked()
{
    // The step is reported while the notice is still open; accept() comes last.
    tvc_ui_step(false, "TVCScheLiveNotice", "Schedule Live Notice's Ok Button", "Click", __FILE__, __LINE__);
    accept();
}
