/*
 * Lays out a logo label and an update text inside a flat push button and fixes the button's width
 * to fit them. The width is worked out again when the DPI changes and, through a queued call, when
 * the tip is shown or hidden. Mouse and hover events of the button become "press" and "hover"
 * properties on the update label, so style rules for the label can follow the state of the whole
 * button.
 */
#include "TVCLogo.h"

#include "TVCApplication.h"
#include "TVCDpiHelper.h"
#include "frontkit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QVBoxLayout>
#include <QVariant>

// The widgets are children of the button, directly or through verticalWidget, so Qt deletes them;
// deleting the Form frees only the struct.
struct TVCLogo::Form {
    QHBoxLayout *horizontalLayout;
    QWidget *verticalWidget;
    QVBoxLayout *verticalLayout;
    QLabel *logo;
    QLabel *updateInfo;

    explicit Form(QPushButton *button)
    {
        button->setObjectName(QStringLiteral("TVCLogo"));
        button->setFlat(true);
        horizontalLayout = new QHBoxLayout(button);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(0);
        horizontalLayout->setContentsMargins(0, 0, 0, 0);

        verticalWidget = new QWidget(button);
        verticalWidget->setObjectName(QStringLiteral("verticalWidget"));
        verticalLayout = new QVBoxLayout(verticalWidget);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setSizeConstraint(QLayout::SetMinimumSize);
        verticalLayout->setContentsMargins(0, 1, 0, 0);
        logo = new QLabel(verticalWidget);
        logo->setObjectName(QStringLiteral("logo"));
        verticalLayout->addWidget(logo);
        horizontalLayout->addWidget(verticalWidget, 0, Qt::AlignLeft | Qt::AlignVCenter);

        horizontalLayout->addSpacerItem(new QSpacerItem(5, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));

        updateInfo = new QLabel(button);
        updateInfo->setObjectName(QStringLiteral("update_info"));
        updateInfo->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        updateInfo->setScaledContents(true);
        updateInfo->setText(TVCApplication::LocaleText("main.app.update.tips"));
        horizontalLayout->addWidget(updateInfo, 0, Qt::AlignLeft | Qt::AlignVCenter);
    }
};

TVCLogo::TVCLogo(QWidget *parent) : QPushButton(parent), ui(new Form(this))
{
    setCursor(Qt::ArrowCursor);
    TVCDpiHelper().notifyDpiChanged(this, [this](double dpi) { updateWidth(dpi, updateTipVisible); });
}

TVCLogo::~TVCLogo()
{
    delete ui;
}

// At a dpi of 1.25 the fixed part is 181.25, cut to 181; a visible tip measuring 60 pixels makes
// it 241. The text is not multiplied by dpi, as font metrics already give its width in the label's
// current font.
void TVCLogo::updateWidth(double dpi, bool tipVisible)
{
    // The logo's 140 and the 5 of the spacer, then the tip's text.
    int width = static_cast<int>(145 * dpi);
    if (tipVisible)
        width += ui->updateInfo->fontMetrics().horizontalAdvance(ui->updateInfo->text());
    setFixedWidth(width);
}

void TVCLogo::setUpdateTipVisible(bool visible)
{
    ui->updateInfo->setVisible(visible);
    updateTipVisible = visible;
    updateTipText = ui->updateInfo->text();
    // The width is set from the event loop, after the current call has returned. The button is the
    // context object, so Qt drops the call if the button is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, visible] { updateWidth(TVCDpiHelper::getDpi(this), visible); }, Qt::QueuedConnection);
}

void TVCLogo::setTipState(const char *name, bool on)
{
    ui->updateInfo->setProperty(name, QVariant(on));
    for (QWidget *child : ui->updateInfo->findChildren<QWidget *>())
        child->setProperty(name, QVariant(on));
    // Style rules that test a property are not evaluated again when it changes, so the flush has
    // to follow the new values.
    tvc_flush_style_recursive(ui->updateInfo, -1);
}

// Only watches: each event still goes on to QPushButton, which keeps clicks working. Enter and
// Leave reach enterEvent() and leaveEvent() from there, and those set the same value once more.
bool TVCLogo::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        setTipState("press", true);
        break;
    case QEvent::MouseButtonRelease:
        setTipState("press", false);
        break;
    case QEvent::Enter:
        setTipState("hover", true);
        break;
    case QEvent::Leave:
        setTipState("hover", false);
        break;
    default:
        break;
    }
    return QPushButton::event(event);
}

void TVCLogo::enterEvent(QEvent *event)
{
    QPushButton::enterEvent(event);
    setTipState("hover", true);
}

void TVCLogo::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    setTipState("hover", false);
}
