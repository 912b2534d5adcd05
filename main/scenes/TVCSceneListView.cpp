#include "TVCSceneListView.h"

#include "TVCSceneDataMgr.h"
#include "TVCSceneItemView.h"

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

void TVCSceneListView::LoadTransitions(obs_data_array_t *transitions, obs_source_t *cutTransition, int duration,
                                       const QString &currentName)
{
    m_savedTransitions = transitions;
    m_cutTransition = cutTransition;
    m_currentTransitionName = currentName;
    SetTransitionDuration(duration);
}

void TVCSceneListView::ClearTransitions()
{
    m_savedTransitions = nullptr;
    m_cutTransition = nullptr;
    m_transition = nullptr;
    m_currentTransitionName.clear();
    SetTransitionDuration(300);
}

void TVCSceneListView::AddSceneItem(const QString &name, obs_source_t *scene, bool loading)
{
    if (!FindItems(name).isEmpty())
        return;
    auto *item = new TVCSceneItemView(name, scene, this);
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->insertWidget(box->count() - 1, item);
    TVCSceneDataMgr::SceneList list = TVCSceneDataMgr::instance()->getDataList();
    list.append({name, item});
    TVCSceneDataMgr::instance()->setDataList(list);
    if (!loading)
        SetCurrentItem(item);
}

QList<TVCSceneItemView *> TVCSceneListView::FindItems(const QString &name) const
{
    QList<TVCSceneItemView *> found;
    for (const auto &entry : TVCSceneDataMgr::instance()->getDataList()) {
        auto *item = qobject_cast<TVCSceneItemView *>(entry.second);
        if (item && item->GetName() == name)
            found.append(item);
    }
    return found;
}

void TVCSceneListView::SetCurrentItem(TVCSceneItemView *item)
{
    if (m_currentItem)
        m_currentItem->setProperty("current", false);
    m_currentItem = item;
    if (item)
        item->setProperty("current", true);
}

void TVCSceneListView::ClearSceneItems()
{
    m_currentItem = nullptr;
    for (TVCSceneItemView *item : findChildren<TVCSceneItemView *>(QString(), Qt::FindDirectChildrenOnly))
        delete item;
}
