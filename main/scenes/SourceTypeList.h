#pragma once
// The catalogue that orders and groups the source types every add-source place offers, and the
// entry widget of one type in the add-source menus.

#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

// groups: the catalogue's groups (stock types, then the system's own), each with the registered
// ids in catalogue order, "scene" always, an empty group left out; others: every further offered
// input type in registration order. Deprecated and capability-disabled types are never offered.
// A registered type whose id is a key of specialIds only sets that key's value to true.
void GetSourceTypeList(QList<QStringList> &groups, QStringList &others, QMap<QString, bool> &specialIds);

// True for an id of either catalogue group (compared unversioned); marks the entry present.
bool IsCatalogueSourceType(const QString &id);
// 0: the add-source dialog describes the type with a picture, 1: with an animation; 0 outside the
// catalogue.
int GetSourceTypeAnimationKind(const QString &id);
bool GetSourceTypeBadge(const QString &id);

// The push-button entry widget of an add-source menu entry; receiver gives the icon of the type
// through its icon properties (when it has them).
QWidget *CreateSourceMenuItemWidget(QObject *receiver, const QString &id, const QString &text,
                                    const QSize &iconSize);
