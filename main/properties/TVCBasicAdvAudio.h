#pragma once
// The advanced audio window: one row per active audio source, in name order, following the
// sources' activation while it is open.

#include "TVCDialogView.h"

#include <obs.hpp>

#include <QList>

class QGridLayout;
class TVCAdvAudioCtrl;

class TVCBasicAdvAudio : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCBasicAdvAudio(QWidget *parent, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCBasicAdvAudio() override;

    const QList<TVCAdvAudioCtrl *> &rows() const { return controls; }
    QGridLayout *grid() const { return mainLayout; }

public slots:
    void SourceAdded(OBSSource source);
    void SourceRemoved(OBSSource source);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void OBSSourceActivated(void *data, calldata_t *calldata);
    static void OBSSourceDeactivated(void *data, calldata_t *calldata);
    void AddAudioSource(obs_source_t *source);
    void RebuildGrid();

    OBSSignal sourceAddedSignal;
    OBSSignal sourceRemovedSignal;
    QWidget *controlArea = nullptr;
    QGridLayout *mainLayout = nullptr;
    QList<TVCAdvAudioCtrl *> controls;
};
