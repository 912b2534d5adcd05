#include "TVCPreviewTitle.h"

#include "frontkit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TVCPreviewTitle::TVCPreviewTitle(QWidget *parent) : QFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    m_title = new QLabel(tr("Preview"), this);
    m_title->setObjectName(QStringLiteral("previewTitleLabel"));
    m_liveMark = new QLabel(QStringLiteral("LIVE"), this);
    m_liveMark->setObjectName(QStringLiteral("liveMark"));
    m_recordMark = new QLabel(QStringLiteral("REC"), this);
    m_recordMark->setObjectName(QStringLiteral("recordMark"));
    m_drawPenMark = new QLabel(this);
    m_drawPenMark->setObjectName(QStringLiteral("drawPenMark"));
    m_transition = new QPushButton(tr("Transition"), this);
    m_transition->setObjectName(QStringLiteral("transitionButton"));
    layout->addWidget(m_title);
    layout->addWidget(m_liveMark);
    layout->addWidget(m_recordMark);
    layout->addStretch(1);
    layout->addWidget(m_drawPenMark);
    layout->addWidget(m_transition);
    SetStudioModeStatus(false);
    OnLiveStatus(false);
    OnRecordStatus(false);
    m_drawPenMark->hide();
}

void TVCPreviewTitle::setState(QWidget *widget, const char *name, bool on)
{
    widget->setProperty(name, on ? QStringLiteral("on") : QStringLiteral("off"));
    tvc_flush_style(widget);
}

void TVCPreviewTitle::SetStudioModeStatus(bool studioMode)
{
    m_studioMode = studioMode;
    setState(this, "studio_mode", studioMode);
    m_transition->setVisible(studioMode);
}

void TVCPreviewTitle::OnLiveStatus(bool live)
{
    m_live = live;
    setState(m_liveMark, "state", live);
    m_liveMark->setVisible(live);
}

void TVCPreviewTitle::OnRecordStatus(bool record)
{
    m_record = record;
    setState(m_recordMark, "state", record);
    m_recordMark->setVisible(record);
}

void TVCPreviewTitle::SetDrawPenVisible(bool visible, bool studioMode)
{
    setState(m_drawPenMark, "studio_mode", studioMode);
    m_drawPenMark->setVisible(visible);
}
