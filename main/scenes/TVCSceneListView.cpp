#include "TVCSceneListView.h"

#include "TVCSceneDataMgr.h"
#include "TVCSceneItemView.h"

#include "TVCBasic.h"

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
