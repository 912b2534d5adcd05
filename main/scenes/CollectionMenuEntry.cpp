/*
 * Builds menu entries and reads them back through dynamic properties: a sub-menu, its action and
 * its rows carry what a slot needs to tell from its sender alone which entry was meant. The "name"
 * property also marks a sub-menu as an entry when the menu is emptied, so other items stay in
 * place.
 */
#include "CollectionMenuEntry.h"

#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCPopupMenu.h"
#include "TVCFrontendApi.h"

#include <QAction>

#include <util/config-file.h>

#include <cstring>

// The returned text belongs to the configuration, so copy it before the key can change.
const char *BasicGlobalText(const char *key)
{
    config_t *global = GetGlobalConfig();
    const char *value = global ? config_get_string(global, "Basic", key) : nullptr;
    return value ? value : "";
}

TVCMenu *NewCollectionMenuEntry(QWidget *parent, const QString &name, const QString &path, bool checked)
{
    auto *entry = new TVCMenu(name, parent);
    entry->setProperty("name", name);
    entry->setProperty("file_name", path);
    QAction *menuAction = entry->menuAction();
    menuAction->setProperty("file_name", path);
    menuAction->setCheckable(true);
    menuAction->setChecked(checked);
    // The click has already flipped the check mark when triggered arrives, so unchecking is undone
    // here. setChecked() does not emit triggered, so this does not call itself.
    QObject::connect(menuAction, &QAction::triggered, menuAction, [menuAction](bool on) {
        if (!on && menuAction->isCheckable())
            menuAction->setChecked(true);
    });
    return entry;
}

QAction *AddCollectionMenuRow(TVCMenu *entry, const char *key, bool enabled)
{
    QAction *row = entry->addAction(TVCApplication::LocaleText(key));
    row->setProperty("file_name", entry->property("file_name"));
    row->setProperty("name", entry->property("name"));
    row->setEnabled(enabled);
    return row;
}

void RemoveCollectionMenuEntries(QMenu *menu)
{
    // actions() returns a copy of the list, so removing inside the loop does not disturb it.
    // deleteLater() lets an entry outlive a signal it is still sending.
    for (QAction *action : menu->actions()) {
        QMenu *entry = action->menu();
        if (entry && entry->property("name").isValid()) {
            menu->removeAction(action);
            entry->deleteLater();
        }
    }
}

bool CollectionMenuSender(const QObject *sender, QString &name, QString &path)
{
    name = sender ? sender->property("name").toString() : QString();
    path = sender ? sender->property("file_name").toString() : QString();
    return !name.isEmpty() && !path.isEmpty();
}

bool ConfirmCollectionRemoval(QWidget *parent, const QString &name)
{
    // In Korean the name comes before the question, in other languages after it.
    const bool korean = strcmp(TVCApplication::Get()->GetLocale(), "ko-KR") == 0;
    const QString text = TVCApplication::LocaleText("ConfirmRemove.Text.title");
    return TVCAlertView::question(TVCApplication::LocaleText("ConfirmRemove.Title"), korean ? name : text,
                                  korean ? text : name, parent, QDialogButtonBox::Ok | QDialogButtonBox::Cancel)
           == QDialogButtonBox::Ok;
}

void RaiseCollectionEvent(TVCFrontendApi *api, int event)
{
    if (api)
        api->on_event(event);
}
