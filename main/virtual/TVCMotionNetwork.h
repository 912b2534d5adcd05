#pragma once
// The motion and virtual-background catalogue: the groups "TALVO" and "FREE" of virtual_bg.json
// with the files their items have in place. The resource service is not reachable from here, so
// a download only logs that it did not start; the catalogue is read from the user's copy, else
// from the copy installed with the program, and an item's files from its download folder.

#include "MotionData.h"

#include <QMap>
#include <QObject>
#include <QString>

class TVCMotionNetwork : public QObject {
    Q_OBJECT

public:
    static TVCMotionNetwork *instance();

    // Fetches the catalogue into the category index file categoryFile.
    void downloadList(const QString &categoryFile);

    // Reads the catalogue file again and looks up each item's files.
    void reloadCatalogue();
    QList<MotionData> talvoItems() const { return m_catalogue.value(QStringLiteral("TALVO")); }
    QList<MotionData> freeItems() const { return m_catalogue.value(QStringLiteral("FREE")); }
    // The first record of that id in any group ("FREE" first); false when none.
    bool findResource(MotionData &md, const QString &itemId) const;
    // dataType 3 or 4, or (other than 5) an id that one of the groups lists.
    bool isCatalogueItem(const MotionData &md) const;

    static QString catalogueFile();
    // "TalvoCast/virtual/<itemId>" under the user folder.
    static QString downloadFolder(const QString &itemId);

private:
    TVCMotionNetwork();

    QMap<QString, QList<MotionData>> m_catalogue;
};
