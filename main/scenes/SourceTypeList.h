#pragma once
// The add-source menu's catalogue of source types and its entry widget.

#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

// The pseudo id of a group's place for the monitor-region submenu.
extern const char *const kMonitorRegionMenuId;

// Fills groups (the menu's groups in order, each with the ids libobs offers, "scene" always and
// the monitor-region place holder in its group) and others (every further offered input type) from
// libobs's input types, skipping deprecated and capability-disabled ones. A type whose id is a
// key of typeMap only sets that key's value to 1.
void GetSourceTypeList(QList<QStringList> &groups, QStringList &others, QMap<QString, int> &typeMap);

// The push-button entry widget of an add-source menu entry; receiver gives the icon of the type
// through its icon properties (when it has them).
QWidget *CreateSourceMenuItemWidget(QObject *receiver, const QString &id, const QString &text,
                                    const QSize &iconSize);
