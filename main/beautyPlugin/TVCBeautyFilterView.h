#pragma once
// The camera beauty panel in its least form: a top-level frameless window that keeps the
// scene's camera items as the main window hands them over, which one is current, and which are
// selected and usable; the preset pages come with the face-beauty engine.

#include "TVCBasicMetaTypes.h"

#include <QString>
#include <QWidget>

#include <obs.hpp>

class TVCBeautyFilterView : public QWidget {
    Q_OBJECT

public:
    // The side-bar feature of the panel (beauty).
    static constexpr int kFeatureId = 1;

    struct Entry {
        QString name;
        OBSSceneItem item;
        bool selected = false;
        bool visible = true;
    };

    explicit TVCBeautyFilterView(const QString &currentName, QWidget *parent = nullptr);

    // Rebuilds the camera list from list and makes item current when it is in it, else keeps the
    // current one when it still is, else takes the first.
    void SelectSource(const QString &name, OBSSceneItem item, const DShowSourceVecType &list);
    void UpdateSourceItems(const QString &name, OBSSceneItem item, const DShowSourceVecType &list);
    // Adds one camera item (once).
    void InitSourceList(const QString &name, OBSSceneItem item);
    void ClearSourceList();
    void SetSourceSelect(const QString &name, OBSSceneItem item, bool select);
    void SetSourceVisible(const QString &name, OBSSceneItem item, bool visible);
    void UpdateItemIcons();

    const std::vector<Entry> &entries() const { return m_entries; }
    OBSSceneItem currentItem() const { return m_current; }
    QString currentName() const { return m_currentName; }
    int iconUpdates() const { return m_iconUpdates; }
    // Makes the entry current as a click in the panel does, telling the main window.
    void chooseSource(const QString &name, OBSSceneItem item);

    // The camera's beauty command and kept setting (TVCBeautyFilterView_Source.cpp).
    void SendBeautyCommand(OBSSceneItem item, QString filterId);
    void SaveSourceBeautySettings();
    void ReadSourceBeautySetting(OBSSceneItem item);

public slots:
    void RemoveSourceNameList(bool isCurrentScene, DShowSourceVecType list);
    // The panel's own refresh of the beauty resources (TVCBeautyFilterView_Resources.cpp).
    void DownloadAllResource();
    void DownloadBeautyJson();
    void DownloadImages();
    void OnReloadResource();
    void OnDownloadResourceFailed();

signals:
    void currentSourceChanged(QString name, OBSSceneItem item);

private:
    Entry *find(obs_sceneitem_t *item);
    // A refresh when a preset's picture or the catalogue file is missing.
    void CheckResources();

    std::vector<Entry> m_entries;
    OBSSceneItem m_current;
    QString m_currentName;
    int m_iconUpdates = 0;
};
