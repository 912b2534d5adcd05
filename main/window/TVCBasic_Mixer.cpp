// The main window's side of the advanced audio window, and the mute state of a mixer row.
#include "TVCBasic.h"

#include "TVCBasicAdvAudio.h"
#include "VolControl.h"
#include "tracelog.h"

// Keeps one advanced audio window at a time: advAudio points to it while it exists, and a further
// request only brings it to the front. Separately, RefreshVolumeMuteDisplay copies a source's mute
// state to its mixer rows.
void TVCBasic::on_actionAdvAudioProperties_triggered()
{
    tvc_ui_step(false, "main/main-menu", "Main Menu Advance Audio Properties", "Click", __FILE__, __LINE__);
    if (advAudio) {
        advAudio->raise();
        advAudio->activateWindow();
        return;
    }
    auto *window = new TVCBasicAdvAudio(this);
    advAudio = window;
    window->show();
    // Closing deletes the window, and its destroyed signal then clears advAudio so that the next
    // request creates a new one.
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    connect(window, &QObject::destroyed, this, &TVCBasic::on_advAudioProps_destroyed);
}

TVCBasicAdvAudio *TVCBasic::advAudioWindow() const
{
    return static_cast<TVCBasicAdvAudio *>(advAudio.data());
}

void TVCBasic::on_advAudioProps_clicked()
{
    on_actionAdvAudioProperties_triggered();
}

void TVCBasic::on_advAudioProps_destroyed()
{
    advAudio = nullptr;
}

void TVCBasic::RefreshVolumeMuteDisplay(obs_source_t *source)
{
    // The loop goes on after a match, so every row of the source is updated.
    for (VolControl *control : volumeControls)
        if (control->GetSource() == source)
            control->VolumeMuted(obs_source_muted(source));
}
