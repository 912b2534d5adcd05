// The background-music dock of the main window: its creation and showing, and the media signals
// of the background-music sources, forwarded to it.
#include "TVCBasic.h"

#include "TVCBackgroundMusicView.h"
#include "TVCBasicMetaTypes.h"

#include <QMetaObject>

namespace {

obs_source_t *sourceOf(calldata_t *params)
{
    return static_cast<obs_source_t *>(calldata_ptr(params, "source"));
}

// The dock and the source's name, or null when there is no window, dock or named source.
TVCBackgroundMusicView *dockFor(calldata_t *params, QString &name)
{
    obs_source_t *source = sourceOf(params);
    TVCBasic *main = source ? TVCBasic::Get() : nullptr;
    TVCBackgroundMusicView *dock = main ? main->backgroundMusicView() : nullptr;
    const char *text = dock ? obs_source_get_name(source) : nullptr;
    if (!text)
        return nullptr;
    name = QString::fromUtf8(text);
    return dock;
}

} // namespace

void TVCBasic::BgmMediaStateChanged(void *, calldata_t *params)
{
    QString name;
    if (TVCBackgroundMusicView *dock = dockFor(params, name))
        QMetaObject::invokeMethod(dock, "OnMediaStateChanged", Qt::QueuedConnection, Q_ARG(QString, name),
                                  Q_ARG(obs_media_state, obs_source_media_get_state(sourceOf(params))));
}

void TVCBasic::BgmMediaLoad(void *, calldata_t *params)
{
    QString name;
    if (TVCBackgroundMusicView *dock = dockFor(params, name))
        QMetaObject::invokeMethod(dock, "UpdateLoadUIState", Qt::QueuedConnection, Q_ARG(QString, name),
                                  Q_ARG(bool, calldata_bool(params, "load")),
                                  Q_ARG(bool, calldata_bool(params, "is_open")));
}

void TVCBasic::BgmMediaPropertiesChanged(void *, calldata_t *params)
{
    QString name;
    if (TVCBackgroundMusicView *dock = dockFor(params, name))
        QMetaObject::invokeMethod(dock, "OnPropertiesChanged", Qt::QueuedConnection, Q_ARG(QString, name));
}

void TVCBasic::BgmMediaRestart(void *, calldata_t *params)
{
    QString name;
    if (TVCBackgroundMusicView *dock = dockFor(params, name))
        QMetaObject::invokeMethod(dock, "OnMediaRestarted", Qt::QueuedConnection, Q_ARG(QString, name));
}

TVCBackgroundMusicView *TVCBasic::backgroundMusicView() const
{
    return bgmView;
}

void TVCBasic::createBackgroundMusicView()
{
    if (bgmView)
        return;
    auto *view = new TVCBackgroundMusicView(nullptr);
    bgmView = view;
    // A window without a parent: it goes with the main window.
    connect(this, &QObject::destroyed, view, [view]() { delete view; });
}

void TVCBasic::OnBgmClicked()
{
    if (!bgmView)
        createBackgroundMusicView();
    else
        SetBgmViewVisible(!bgmView->isVisible());
}

void TVCBasic::OnSetBgmViewVisible(bool state)
{
    if (bgmView)
        SetBgmViewVisible(state);
    else if (state)
        OnBgmClicked();
}

void TVCBasic::SetBgmViewVisible(bool visible)
{
    if (!bgmView)
        return;
    bgmView->setVisible(visible);
    if (visible)
        bgmView->raise();
}

bool TVCBasic::GetBgmViewVisible() const
{
    return bgmView && bgmView->isVisible();
}
