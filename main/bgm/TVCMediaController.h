#pragma once
// The media playback bar under the preview: it shows for a selected media item and stays hidden
// otherwise; it tells the main window when it shows or hides so that the preview's margin follows.

#include "TVCDpiHelper.h"

#include <QFrame>

#include <obs.hpp>

class QLabel;

class TVCMediaController : public QFrame {
    Q_OBJECT

public:
    explicit TVCMediaController(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());

    // Shows the bar for a selected media item, hides and resets it otherwise.
    void UpdateForSceneItem(OBSSceneItem item, bool selected);
    void OnSceneItemVisibleChanged(OBSSceneItem item, bool visible);
    void OnSourceRemoved(OBSSceneItem item);
    // Re-centres the loading indicator over the preview.
    void ResizeLoadingButton();
    OBSSceneItem item() const { return m_item; }

signals:
    void RefreshSourceProperty(QString name);
    void visibleChanged(bool visible);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void reset();

    OBSSceneItem m_item;
    QLabel *m_name = nullptr;
};
