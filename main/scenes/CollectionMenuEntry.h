#pragma once
// What the collection and profile menus share: one sub-menu per entry whose actions carry the
// entry's "file_name" and "name", its rebuild, the removal question and the frontend events.

#include <QString>

class QAction;
class QMenu;
class QObject;
class QWidget;
class TVCMenu;
class TVCFrontendApi;

// [Basic] key of the global configuration; empty when unset.
const char *BasicGlobalText(const char *key);

// An entry titled name, parented to parent, whose own action keeps its check mark when clicked.
TVCMenu *NewCollectionMenuEntry(QWidget *parent, const QString &name, const QString &path, bool checked);
// A row of the entry with the locale text of key, carrying the entry's properties.
QAction *AddCollectionMenuRow(TVCMenu *entry, const char *key, bool enabled);
// Takes every entry (an action whose sub-menu has "name") out of the menu.
void RemoveCollectionMenuEntries(QMenu *menu);

// The sender's "name" and "file_name"; false when either is empty.
bool CollectionMenuSender(const QObject *sender, QString &name, QString &path);
// The "ConfirmRemove" question for the entry's name; true on OK.
bool ConfirmCollectionRemoval(QWidget *parent, const QString &name);

void RaiseCollectionEvent(TVCFrontendApi *api, int event);
