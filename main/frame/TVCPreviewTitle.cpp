/*
 * Builds a title strip with captions, a transition button and two timers, and changes what it
 * shows as studio mode, live and recording start or stop. Each of the three status handlers stores
 * its flag and sets the matching state property on both timers. The live and record handlers also
 * ask TVCChannelDataAPI about the other activity, so that the separator shows only while both run;
 * the API must therefore be up to date before they are called.
 */
#include "TVCPreviewTitle.h"

#include "TVCApplication.h"
#include "TVCChannelDataAPI.h"
#include "TVCDpiHelper.h"
#include "TVCTimerDisplay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariant>

TVCPreviewTitle::TVCPreviewTitle(QWidget *parent) : QFrame(parent)
{
    setFixedHeight(TVCDpiHelper::calculate(this, 40));

    m_captionBox = new QLabel(this);
    m_captionBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *captions = new QHBoxLayout(m_captionBox);
    captions->setContentsMargins(0, 0, 0, 0);
    captions->setSpacing(0);
    m_drawPenCaption = new QLabel(m_captionBox);
    m_drawPenCaption->setObjectName(QStringLiteral("previewTitleLabelDrawPen"));
    m_drawPenCaption->hide();
    m_editCaption = new QLabel(QStringLiteral("EDIT"), m_captionBox);
    m_editCaption->setObjectName(QStringLiteral("previewTitleLabelEdit"));
    captions->addWidget(m_drawPenCaption);
    captions->addWidget(m_editCaption);

    m_transition = new QPushButton(this);
    m_transition->setObjectName(QStringLiteral("transitionApplyButton"));
    m_transition->setToolTip(TVCApplication::LocaleText("StudioMode.Apply.Tooltips"));

    auto *timerBox = new QWidget(this);
    timerBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *timers = new QHBoxLayout(timerBox);
    timers->setContentsMargins(0, 0, 0, 0);
    timers->setSpacing(5);
    m_liveDisplay = new TVCTimerDisplay(TVCTimerDisplay::Live, timerBox);
    m_separator = new QLabel(timerBox);
    m_separator->setObjectName(QStringLiteral("previewLiveRecSpace"));
    auto *separatorColumn = new QVBoxLayout;
    separatorColumn->setContentsMargins(4, 0, 4, 0);
    separatorColumn->addStretch(1);
    separatorColumn->addWidget(m_separator, 0, Qt::AlignVCenter);
    separatorColumn->addStretch(1);
    m_recordDisplay = new TVCTimerDisplay(TVCTimerDisplay::Record, timerBox);
    timers->addWidget(m_liveDisplay);
    timers->addLayout(separatorColumn);
    timers->addWidget(m_recordDisplay);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacerItem(new QSpacerItem(17, 1, QSizePolicy::Fixed, QSizePolicy::Fixed));
    layout->addWidget(m_captionBox);
    layout->addWidget(m_transition);
    layout->addWidget(timerBox);
    layout->addSpacerItem(new QSpacerItem(17, 1, QSizePolicy::Fixed, QSizePolicy::Fixed));

    // Run last, since they use the widgets built above. OnRecordStatus(false) goes after
    // OnLiveStatus(false), so the strip starts with the live timer shown and the separator and
    // record timer hidden.
    OnStudioModeStatus(false);
    OnLiveStatus(false);
    OnRecordStatus(false);
}

void TVCPreviewTitle::setState(QWidget *widget, const char *name, bool on)
{
    widget->setProperty(name, on ? QStringLiteral("on") : QStringLiteral("off"));
    // Qt does not match style sheet rules again when a property changes, so the widget is
    // unpolished and polished to pick up the rules for the new "on" or "off".
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

uint TVCPreviewTitle::liveStartTimeStamp() const
{
    return m_liveDisplay->startTimeStamp();
}

void TVCPreviewTitle::OnStudioModeStatus(bool studioMode)
{
    m_studioMode = studioMode;
    // The captions are children of this box, so hiding it hides both, whatever their own state.
    m_captionBox->setVisible(studioMode);
    m_transition->setVisible(studioMode);
    setState(m_editCaption, "studio_mode", studioMode);
    setState(m_drawPenCaption, "studio_mode", studioMode);
    m_liveDisplay->setStateProperty(TVCTimerDisplay::StudioModeState, studioMode);
    m_recordDisplay->setStateProperty(TVCTimerDisplay::StudioModeState, studioMode);
}

void TVCPreviewTitle::OnLiveStatus(bool live)
{
    m_live = live;
    // False when not live, so a stop puts the timer's type back to Live.
    const bool rehearsal = live && TVCChannelDataAPI::getInstance()->isRehearsal;
    m_liveDisplay->setType(rehearsal ? TVCTimerDisplay::Rehearsal : TVCTimerDisplay::Live);
    m_liveDisplay->startOrStop(live);
    m_liveDisplay->setStateProperty(TVCTimerDisplay::LiveState, live);
    m_recordDisplay->setStateProperty(TVCTimerDisplay::LiveState, live);
    // A stop while recording hides the live timer and the separator. A stop with no recording
    // changes no visibility, so the live timer stays as it was.
    if (live) {
        m_liveDisplay->show();
        m_separator->setVisible(TVCChannelDataAPI::getInstance()->isRecording());
    } else if (TVCChannelDataAPI::getInstance()->isRecording()) {
        m_liveDisplay->hide();
        m_separator->hide();
    }
}

void TVCPreviewTitle::OnRecordStatus(bool record)
{
    m_record = record;
    m_recordDisplay->startOrStop(record);
    m_liveDisplay->setStateProperty(TVCTimerDisplay::RecordState, record);
    m_recordDisplay->setStateProperty(TVCTimerDisplay::RecordState, record);
    if (record) {
        m_recordDisplay->show();
        // Asks the API, not m_live: recording alone hides the live timer, and both together show
        // the separator between the two.
        const bool live = TVCChannelDataAPI::getInstance()->isLiving();
        m_separator->setVisible(live);
        if (!live)
            m_liveDisplay->hide();
    } else {
        // With recording over, the live timer comes back even when not live, so the strip is not
        // left without a timer.
        m_separator->hide();
        m_recordDisplay->hide();
        m_liveDisplay->show();
    }
}

void TVCPreviewTitle::SetDrawPenVisible(bool visible, bool studioMode)
{
    setState(m_drawPenCaption, "studio_mode", studioMode);
    // The caption appears on screen only while OnStudioModeStatus(true) keeps the box around it
    // visible. m_studioMode is not touched here.
    m_drawPenCaption->setVisible(visible);
}
