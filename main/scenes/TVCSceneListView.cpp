#include "TVCSceneListView.h"

#include <QComboBox>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

TVCSceneListView::TVCSceneListView(QWidget *parent) : QFrame(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    // The transition controls live with the panel; the transitions view shows them later.
    m_transitionCombo = new QComboBox(this);
    m_transitionCombo->setObjectName(QStringLiteral("transitions"));
    m_transitionCombo->hide();
    m_durationSpin = new QSpinBox(this);
    m_durationSpin->setObjectName(QStringLiteral("transitionDuration"));
    m_durationSpin->setRange(50, 20000);
    m_durationSpin->setValue(300);
    m_durationSpin->hide();
}

void TVCSceneListView::SetSceneDisplayMethod(int method)
{
    if (method < 0 || method > 2)
        return;
    m_displayMethod = method;
    setProperty("displayMethod", method);
}

void TVCSceneListView::SetStudioMode(bool studioMode)
{
    m_studioMode = studioMode;
    AsyncRefreshSceneBadge();
}

void TVCSceneListView::SetLiveState(bool live)
{
    m_live = live;
    AsyncRefreshSceneBadge();
}

void TVCSceneListView::SetRecordState(bool record)
{
    m_record = record;
    AsyncRefreshSceneBadge();
}

void TVCSceneListView::AsyncRefreshSceneBadge()
{
    // Several state changes in one turn refresh the badges once.
    if (m_badgeRefreshQueued)
        return;
    m_badgeRefreshQueued = true;
    QTimer::singleShot(0, this, [this]() {
        m_badgeRefreshQueued = false;
        ++m_badgeRefreshes;
    });
}

int TVCSceneListView::GetTransitionDuration() const
{
    return m_durationSpin->value();
}

void TVCSceneListView::SetTransitionDuration(int duration)
{
    m_durationSpin->setValue(duration);
}
