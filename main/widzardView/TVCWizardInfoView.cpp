/*
 * Builds a clickable card from nested layouts and keeps its look in step with its kind, its texts
 * and its loading state. The constructor makes the labels first, because choosing the kind and
 * switching loading off both act on them. After that, setInfo fills the texts and decides from the
 * time text whether the bottom line shows. Loading replaces the texts with a placeholder and runs
 * a timer that swaps the spinner image.
 */
#include "TVCWizardInfoView.h"

#include "frontkit-interface.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QTimer>

namespace {
// Shared by every card, so two spinners advance one counter.
int g_loadingFrame = 1;

QLabel *namedLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}
} // namespace

TVCWizardInfoView::TVCWizardInfoView(int type, QWidget *parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("TVCWizardInfoView"));
    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_iconLabel = namedLabel(this, "iconLabel");
    row->addWidget(m_iconLabel);

    auto *content = new QFrame(this);
    content->setObjectName(QStringLiteral("contentFrame"));
    row->addWidget(content, 1, Qt::AlignVCenter);
    auto *column = new QVBoxLayout(content);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    auto *top = new QHBoxLayout();
    top->setObjectName(QStringLiteral("horizontalLayout_3"));
    top->setSpacing(0);
    const QMargins defaults = top->contentsMargins();
    top->setContentsMargins(defaults.left(), 0, defaults.right(), 2);
    m_loading = namedLabel(content, "loading");
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setText(tr("WizardView.LoadingSchedule"));
    m_infoLabel = namedLabel(content, "infoLabel");
    m_infoLabel->setWordWrap(true);
    m_infoLabel->setText(QStringLiteral("no error"));
    top->addWidget(m_loading);
    top->addWidget(m_infoLabel, 1);
    top->addStretch();
    column->addLayout(top);

    m_infoFrame = new QFrame(content);
    m_infoFrame->setObjectName(QStringLiteral("infoFrame"));
    auto *bottom = new QHBoxLayout(m_infoFrame);
    bottom->setObjectName(QStringLiteral("horizontalLayout"));
    bottom->setSpacing(8);
    bottom->setContentsMargins(0, 0, 0, 0);
    m_timeLabel = namedLabel(m_infoFrame, "timeLabel");
    m_pointLabel = namedLabel(m_infoFrame, "pointLabel");
    m_tipLabel = namedLabel(m_infoFrame, "tipLabel");
    bottom->addWidget(m_timeLabel);
    bottom->addWidget(m_pointLabel);
    bottom->addWidget(m_tipLabel);
    bottom->addStretch();
    column->addWidget(m_infoFrame);

    setType(type);
    m_loadingImagePattern = QStringLiteral(":/images/wizard/loading/loading-%1.svg");
    // Besides hiding the spinner, this first call creates the timer, so loadingTimer() is not null
    // once the card is built.
    setLoading(false);
    row->setContentsMargins(0, 0, 0, 0);
}

TVCWizardInfoView::~TVCWizardInfoView() = default;

// A number outside 0 to 3 changes nothing. Labels hidden here stay hidden when setInfo later shows
// their frame, so an alert's bottom line holds only the tip.
void TVCWizardInfoView::setType(int type)
{
    const char *names[] = {"alert", "calendar", "blog", "que"};
    if (type < 0 || type > 3)
        return;
    m_type = type;
    tvc_flush_style(m_iconLabel, "type", QString::fromLatin1(names[type]));
    switch (type) {
    case 0:
        m_timeLabel->hide();
        m_pointLabel->hide();
        tvc_flush_style(m_tipLabel, "type", QStringLiteral("alert"));
        break;
    case 1:
        tvc_flush_style(m_tipLabel, "type", QStringLiteral("calendar"));
        m_infoLabel->setWordWrap(false);
        break;
    default:
        m_infoFrame->hide();
        break;
    }
}

// The time text also acts as the switch for the bottom line: with an empty time, a tip is stored
// but not seen. An alert needs a non-empty time too, although its time label is hidden.
void TVCWizardInfoView::setInfo(const QString &title, const QString &timeStr, const QString &tipStr)
{
    m_infoLabel->setText(title);
    m_timeLabel->setText(timeStr);
    m_tipLabel->setText(tipStr);
    m_infoLabel->setEnabled(!timeStr.isEmpty());
    m_infoFrame->setVisible(!timeStr.isEmpty());
}

// Changes the text alone; the enabled state and the bottom line stay as they were.
void TVCWizardInfoView::setTitleText(const QString &text)
{
    m_infoLabel->setText(text);
}

void TVCWizardInfoView::setTimeText(const QString &text)
{
    m_timeLabel->setText(text);
}

void TVCWizardInfoView::setTipText(const QString &text)
{
    m_tipLabel->setText(text);
}

// Switching on wipes the title, time and tip through setInfo. Switching off does not bring them
// back: the placeholder stays until new texts are set.
void TVCWizardInfoView::setLoading(bool on)
{
    if (!m_loadingTimer) {
        m_loadingTimer = new QTimer(this);
        m_loadingTimer->setInterval(200);
        connect(m_loadingTimer, &QTimer::timeout, this, &TVCWizardInfoView::stepSpinner, Qt::QueuedConnection);
    }
    if (!on) {
        m_loadingTimer->stop();
        m_loading->hide();
        return;
    }
    m_loadingTimer->start();
    setInfo(QStringLiteral("<p style=\"color:#BABABA;\">%1</p>").arg(tr("WizardView.LoadingSchedule")), QString(),
            QString());
    m_loading->show();
}

void TVCWizardInfoView::stepSpinner()
{
    // The inner arg puts the frame number into the path, so frame 3 gives loading-3.svg.
    m_loading->setStyleSheet(QStringLiteral("image:url(%1);").arg(m_loadingImagePattern.arg(g_loadingFrame)));
    // Frames run from 1 to 8 and then return to 1, which at 200 ms a step takes 1.6 seconds for a
    // single spinner.
    g_loadingFrame = g_loadingFrame >= 8 ? 1 : g_loadingFrame + 1;
}
