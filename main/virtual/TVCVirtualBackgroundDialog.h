#pragma once
// The virtual-background dialog in its least form: a top-level frameless window with the camera
// items of the current scene, which of them are usable and which one is current; the background
// pages come with the virtual-background engine.

#include <QString>
#include <QWidget>

#include <obs.hpp>

#include <vector>

class TVCVirtualBackgroundDialog : public QWidget {
    Q_OBJECT

public:
    // The side-bar feature of the dialog (virtual background).
    static constexpr int kFeatureId = 7;

    struct Entry {
        QString name;
        OBSSceneItem item;
        bool visible = true;
    };

    explicit TVCVirtualBackgroundDialog(QWidget *parent = nullptr);

    // Rebuilds the camera list from the current scene (top of the source list first) and makes
    // preferred current when it is usable, else the first usable camera.
    void updateSourceList(OBSSceneItem preferred = OBSSceneItem());
    void setSourceVisible(const QString &name, OBSSceneItem item, bool visible);
    void updateCurrentSource(const QString &name, OBSSceneItem item);
    // The named source was the current one: the original background is selected again.
    void onSourceDeleted(const QString &name);

    const std::vector<Entry> &entries() const { return m_entries; }

    // ---- the current camera's properties changed: its list is read again
    void vrReloadCurrentData(obs_source_t *source);
    OBSSceneItem currentItem() const { return m_current; }

signals:
    void virtualViewVisibleChanged(bool visible);
    void currentSourceChanged(QString name, OBSSceneItem item);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    const Entry *usable(obs_sceneitem_t *item) const;

    std::vector<Entry> m_entries;
    OBSSceneItem m_current;
};
