/*
 * Opens and closes the properties windows of sources and passes virtual background changes on to
 * their manager. A normal and a private window can stand side by side, each in its own slot, and a
 * new one has to get the old one in its slot closed first. The window deletes itself on close, and
 * its AboutToClose signal empties the slot that holds it. The virtual background handlers tell the
 * manager first and then let the open dialog reload, so that it reads the changed data.
 */
#include "TVCBasic.h"
#include "invoke-if-present.h"

#include "TVCBasicProperties.h"
#include "TVCVirtualBackgroundDialog.h"
#include "TVCVirtualBgManager.h"

#include "TVCDpiHelper.h"

void TVCBasic::CreatePropertiesWindow(OBSSource source, bool newSource, QWidget *parent, int mode)
{
    if (!source)
        return;
    const bool privateMode = mode == 1;
    QPointer<QWidget> &slot = privateMode ? privatePropertiesWindow : propertiesWindow;
    if (slot) {
        // A window with unsaved edits may ask first and stay open: then no new window.
        if (!slot->close())
            return;
        // A slot still set after an accepted close means the window's deletion is pending at most,
        // so it is deleted here before the new window takes the slot.
        if (slot)
            delete slot.data();
    }
    // An audio visualizer shows the first mixer row until the user picks another.
    SetVisualizerDefaultAudioSource(obs_source_get_ref(source), true);
    auto *window = new TVCBasicProperties(parent ? parent : this, source, newSource ? 1 : 0, privateMode, !privateMode);
    TVCDpiHelper::dpiDynamicUpdateBeforeFirstShow(TVCDpiHelper::getDpi(parent ? parent : this), window);
    if (privateMode)
        window->setWindowTitle(tr("VirtualBackground.ChromaKey.Settings.Caption"));
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    connect(window, &TVCBasicProperties::OpenFilters, this, [this](OBSSource filtered) { OpenFiltersWindow(filtered); });
    // ---- the sticker and music buttons and the close reach their features by name
    connect(window, &TVCBasicProperties::OpenStickers, this, [this](OBSSource stickers) {
        tvc_invoke_if_present(this, "OpenSourceStickers(OBSSource)", Qt::DirectConnection, Q_ARG(OBSSource, stickers));
    });
    connect(window, &TVCBasicProperties::OpenMusicButtonClicked, this, [this]() {
        tvc_invoke_if_present(this, "OnSetBgmViewVisible(bool)", Qt::DirectConnection, Q_ARG(bool, true));
    });
    // Comparing with window matters: a slot that already holds a newer window is left alone when
    // an older one closes.
    connect(window, &TVCBasicProperties::AboutToClose, this, [this, window]() {
        if (propertiesWindow == window)
            propertiesWindow.clear();
        if (privatePropertiesWindow == window)
            privatePropertiesWindow.clear();
        tvc_invoke_if_present(this, "OnPropertiesWindowClose()", Qt::DirectConnection);
    });
    slot = window;
    window->show();
}

void TVCBasic::ClosePropertiesWindowForSource(obs_source_t *source)
{
    // The same source can be open in both modes, so both slots are checked. An empty slot casts to
    // null and is skipped.
    for (QPointer<QWidget> *slot : {&propertiesWindow, &privatePropertiesWindow}) {
        auto *window = qobject_cast<TVCBasicProperties *>(slot->data());
        // The close may be refused by a window that asks first, in which case it stays open in its
        // slot.
        if (window && window->GetSource() == source)
            window->close();
    }
}

void TVCBasic::updateVirtualBgSource(OBSSource source, QSize size)
{
    TVCVirtualBgManager::instance()->sourceSettingsChanged(source, size);
}

void TVCBasic::onVirtualBgSourceResolutionChanged(OBSSource source, QSize previous, QSize current)
{
    TVCVirtualBgManager::instance()->vrSourceResolutionChanged(source, current, previous);
    if (virtualBackgroundDialog)
        virtualBackgroundDialog->vrReloadCurrentData(source);
}

void TVCBasic::onVirtualBgPropertyButtonClicked(OBSSource source, bool accepted, QSize first, QSize current)
{
    TVCVirtualBgManager::instance()->vrSourcePropertyDialogButtonClick(source, accepted, first, current);
    if (virtualBackgroundDialog)
        virtualBackgroundDialog->vrReloadCurrentData(source);
}

bool TVCBasic::hasChatPlatforms() const
{
    return getChatPlatformCount() > 0;
}
