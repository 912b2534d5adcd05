#pragma once
// The process-wide registry of the scene panel: for each scene collection the ordered scenes with
// their tiles. Its order is the studio's scene order ("scene_order" of a collection).

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

class TVCSceneItemView;

class TVCSceneDataMgr {
public:
    using SceneList = QList<QPair<QString, TVCSceneItemView *>>;

    static TVCSceneDataMgr *instance();

    // An empty collection means the current one, [Basic] SceneCollectionFile, read on every call.
    static QString currentCollection();

    // Replaces the tile of an existing name in place, else appends.
    void addData(const QString &name, TVCSceneItemView *tile);
    // Destroys the entry's tile; returns the tile to select next (the following one, else the new
    // last one), or none.
    TVCSceneItemView *deleteData(const QString &name);
    void deleteAllData();
    // Empties every list like deleteAllData, handing the tiles to the caller instead.
    QList<TVCSceneItemView *> takeAllTiles();
    TVCSceneItemView *findData(const QString &name) const;
    // Const, so that a loop over the returned list reads the shared data and does not copy it.
    const SceneList getDataList(const QString &collection = QString()) const;
    int getSceneCount(const QString &collection = QString()) const;
    // The first tile's scene name of the first non-empty collection in key order.
    QString getFirstSceneName() const;
    void renameData(const QString &previous, const QString &name);
    void setDataList(const SceneList &list, const QString &collection = QString());
    void renameCollection(const QString &previous, const QString &name);
    void moveData(int from, int to);
    void moveGridItem(int srcRow, int srcCol, int dstRow, int dstCol, int columns);
    // A tile destroyed by its Qt parent leaves every list, so no entry points at it.
    void forgetTile(const TVCSceneItemView *tile);

private:
    QMap<QString, SceneList> m_lists;
};
