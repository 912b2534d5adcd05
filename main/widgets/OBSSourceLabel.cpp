/*
 * Shows a source's name and follows the source through three libobs signals, passing each on as a
 * Qt signal. The callbacks are static because libobs calls plain functions, and they find their
 * label through the data pointer.
 */
#include "OBSSourceLabel.h"

OBSSourceLabel::OBSSourceLabel(const obs_source_t *source, QWidget *parent)
    : QLabel(QString::fromUtf8(obs_source_get_name(source)), parent)
{
    signal_handler_t *handler = obs_source_get_signal_handler(source);
    // Each connection is a member that disconnects when destroyed, so a label deleted before its
    // source gets no further calls.
    renamedSignal.Connect(handler, "rename", &OBSSourceLabel::SourceRenamed, this);
    removedSignal.Connect(handler, "remove", &OBSSourceLabel::SourceRemoved, this);
    destroyedSignal.Connect(handler, "destroy", &OBSSourceLabel::SourceDestroyed, this);
}

void OBSSourceLabel::SourceRenamed(void *data, calldata_t *params)
{
    auto *label = static_cast<OBSSourceLabel *>(data);
    const char *name = calldata_string(params, "new_name");
    label->setText(QString::fromUtf8(name));
    // The pointer belongs to the signal's parameters; a receiver that keeps the name must copy it.
    emit label->Renamed(name);
}

void OBSSourceLabel::SourceRemoved(void *data, calldata_t *)
{
    emit static_cast<OBSSourceLabel *>(data)->Removed();
}

void OBSSourceLabel::SourceDestroyed(void *data, calldata_t *)
{
    auto *label = static_cast<OBSSourceLabel *>(data);
    // The source's signal handler goes with it: nothing may stay connected.
    label->renamedSignal.Disconnect();
    label->removedSignal.Disconnect();
    label->destroyedSignal.Disconnect();
    emit label->Destroyed();
}
