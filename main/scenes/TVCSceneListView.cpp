#include "TVCSceneListView.h"

#include "TVCSceneDataMgr.h"
#include "TVCSceneItemView.h"
#include "TVCSceneTransitionsView.h"

#include "TVCBasic.h"
#include "TVCComboBox.h"

#include <QComboBox>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The main window that holds the panel in its form; null for a panel on its own.
TVCBasic *mainWindowOf(const QWidget *widget)
{
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *main = qobject_cast<TVCBasic *>(parent))
            return main;
    }
    return nullptr;
}

} // namespace

TVCSceneListView::TVCSceneListView(QWidget *parent) : QFrame(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    // ---- trans: the transitions dialog, hidden until the transition button shows it
    m_transitionsView = new TVCSceneTransitionsView(this);
    m_transitionsView->hide();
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

// ---- trans: the transition calls go to the transitions dialog

OBSSource TVCSceneListView::GetCurrentTransition() const
{
    return m_transitionsView ? m_transitionsView->GetCurrentTransition() : OBSSource();
}

void TVCSceneListView::SetCurrentTransition(obs_source_t *transition)
{
    if (m_transitionsView)
        m_transitionsView->SetCurrentTransition(transition);
}

QComboBox *TVCSceneListView::GetTransitionCombobox() const
{
    return m_transitionsView ? m_transitionsView->GetTransitionCombobox() : nullptr;
}

QSpinBox *TVCSceneListView::GetTransitionDurationSpinBox() const
{
    return m_transitionsView ? m_transitionsView->GetTransitionDurationSpinBox() : nullptr;
}

int TVCSceneListView::GetTransitionDuration() const
{
    return m_transitionsView ? m_transitionsView->GetTransitionDuration() : 300;
}

void TVCSceneListView::SetTransitionDuration(int duration)
{
    if (m_transitionsView)
        m_transitionsView->SetTransitionDuration(duration);
}

obs_source_t *TVCSceneListView::FindTransition(const char *name) const
{
    return m_transitionsView ? m_transitionsView->FindTransition(name) : nullptr;
}

OBSSource TVCSceneListView::GetTransition(int index) const
{
    return m_transitionsView ? m_transitionsView->GetTransition(index) : OBSSource();
}

int TVCSceneListView::GetTransitionCount() const
{
    return m_transitionsView ? m_transitionsView->GetTransitionCount() : 0;
}

void TVCSceneListView::InitTransition(obs_source_t *transition)
{
    TVCSceneTransitionsView::InitTransition(transition);
}

void TVCSceneListView::AddTransitions(const QList<OBSSource> &transitions)
{
    if (m_transitionsView)
        m_transitionsView->AddTransitions(transitions);
}

void TVCSceneListView::EnableTransitionWidgets(bool enable)
{
    if (m_transitionsView)
        m_transitionsView->EnableTransitionWidgets(enable);
}

void TVCSceneListView::LoadTransitions(obs_data_array_t *transitions, obs_source_t *cutTransition, int duration,
                                       const QString &currentName)
{
    if (m_transitionsView)
        m_transitionsView->LoadTransitions(transitions, cutTransition, duration, currentName);
}

OBSDataArray TVCSceneListView::GetTransitionSaveArray() const
{
    return m_transitionsView ? m_transitionsView->SaveTransitions() : OBSDataArray();
}

QString TVCSceneListView::GetCurrentTransitionName() const
{
    OBSSource current = GetCurrentTransition();
    return current ? QString::fromUtf8(obs_source_get_name(current)) : QString();
}

void TVCSceneListView::ClearTransitions()
{
    if (m_transitionsView)
        m_transitionsView->ClearTransitions();
}

void TVCSceneListView::AddSceneItem(const QString &name, obs_source_t *scene, bool loading)
{
    AddSceneItem(name, scene, SignalContainer<OBSScene>(), loading);
}

void TVCSceneListView::AddSceneItem(const QString &name, obs_source_t *scene,
                                    const SignalContainer<OBSScene> &container, bool loading)
{
    if (!FindItems(name).isEmpty())
        return;
    auto *item = new TVCSceneItemView(name, scene, this);
    item->SetSignalContainer(container);
    connect(item, &TVCSceneItemView::clicked, this, &TVCSceneListView::onItemClicked);
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->insertWidget(box->count() - 1, item);
    TVCSceneDataMgr::SceneList list = TVCSceneDataMgr::instance()->getDataList();
    list.append({name, item});
    TVCSceneDataMgr::instance()->setDataList(list);
    if (!loading)
        SetCurrentItem(item);
}

void TVCSceneListView::SelectScene(const QString &name)
{
    TVCSceneDataMgr::SceneList list = TVCSceneDataMgr::instance()->getDataList();
    int index = -1;
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].first == name) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    QWidget *tile = list.takeAt(index).second;
    TVCSceneDataMgr::instance()->setDataList(list);
    if (tile == m_currentItem)
        m_currentItem = nullptr;
    // Deleted at once: its signal connections end with it, before libobs destroys the scene.
    delete tile;

    TVCBasic *main = mainWindowOf(this);
    if (!m_currentItem && !list.isEmpty()) {
        auto *next = qobject_cast<TVCSceneItemView *>(list.value(index < list.size() ? index : index - 1).second);
        if (next && main)
            main->SetCurrentScene(next->GetScene(), true);
        else
            SetCurrentItem(next);
    } else if (!m_currentItem && main) {
        // The last tile went: the removed scene does not stay on air.
        main->SetCurrentScene(nullptr, true);
    }
    RefreshLayout(this, false);
    setFocus();
    if (main)
        main->SaveProject();
}

void TVCSceneListView::RefreshLayout(QWidget *widget, bool moveScroll)
{
    Q_UNUSED(moveScroll)
    if (widget && widget->layout())
        widget->layout()->invalidate();
    updateGeometry();
}

void TVCSceneListView::onItemClicked(TVCSceneItemView *item)
{
    if (item == m_currentItem)
        return;
    TVCBasic *main = mainWindowOf(this);
    if (!main) {
        SetCurrentItem(item);
        return;
    }
    main->SetCurrentScene(item->GetScene(), false);
    main->OnScenesCurrentItemChanged();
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
    if (!item)
        return;
    item->setProperty("current", true);
    if (TVCBasic *main = mainWindowOf(this))
        main->SetSceneFromSceneView(obs_scene_from_source(item->GetScene()));
}

void TVCSceneListView::ClearSceneItems()
{
    m_currentItem = nullptr;
    for (TVCSceneItemView *item : findChildren<TVCSceneItemView *>(QString(), Qt::FindDirectChildrenOnly))
        delete item;
}
