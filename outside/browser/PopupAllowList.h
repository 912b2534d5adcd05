#pragma once
// Addresses that may open as pop-up windows from pages that refuse pop-ups: each pattern matches
// a whole address, "*" standing for any text; an entry lasts while the object that asked lives.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QUrl>

class PopupAllowList {
public:
    // A null owner keeps the entry as long as the list; an empty pattern adds nothing.
    void add(const QString &pattern, QObject *owner);
    bool allows(const QUrl &url);
    bool isEmpty();

private:
    struct Entry {
        QRegularExpression pattern;
        QPointer<QObject> owner;
        bool owned = false;
    };
    void dropOrphans();

    QList<Entry> m_entries;
};
