#pragma once
// The process-wide list of scene tiles of each scene collection, in panel order.

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

class QWidget;

class TVCSceneDataMgr {
public:
    using SceneList = QList<QPair<QString, QWidget *>>;

    static TVCSceneDataMgr *instance();

    // collection empty: the current collection.
    SceneList getDataList(const QString &collection = QString()) const;
    void setDataList(const SceneList &list, const QString &collection = QString());
    int getSceneCount(const QString &collection = QString()) const;
    bool renameData(const QString &previous, const QString &name);
    void deleteAllData();
    // The first scene name of the current collection; empty without one.
    QString getFirstSceneName() const;
    void setCurrentCollection(const QString &collection) { m_current = collection; }

private:
    QString key(const QString &collection) const { return collection.isEmpty() ? m_current : collection; }

    QMap<QString, SceneList> m_lists;
    QString m_current;
};
