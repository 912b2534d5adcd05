// The editable list property of the properties view and its slots.

#include "TVCPropertiesView.h"
#include "WidgetInfo.h"

#include "AddToListDialog.h"
#include "EditableItemDialog.h"

#include "TVCComboBox.h"
#include "frontkit.h"
#include "obs-ext.h"
#include "tracelog.h"

#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shows an array setting as a list with a column of five buttons and writes it back after an edit.
// AddEditableListProperty fills the list from the settings and connects the buttons to the slots
// of one record. The slots change only the QListWidget and then call EditableListChanged, which
// rebuilds the whole array from the rows and runs ControlChanged. Between edits the widget is
// therefore the working copy, and row order is the stored order. Slots that open a dialog hold
// their record and watch the list through a QPointer, because the view may be rebuilt meanwhile.
const char kModule[] = "main/property";
const char kFile[] = "properties-view";

void step(const char *control)
{
    tvc_ui_step(false, kModule, control, "Click", kFile, __LINE__);
}

// Makes the record the receiver of the click, so Qt drops the connection when the record dies,
// even if the button is still on screen. The slot is passed as a member pointer, which lets one
// helper serve all five buttons.
void AddEditListButton(QWidget *column, QVBoxLayout *layout, WidgetInfo *record, const char *name,
                       void (WidgetInfo::*slot)(), const TVCDpiHelper &dpiHelper)
{
    auto *button = new QPushButton(column);
    button->setObjectName(QString::fromUtf8(name));
    button->setFlat(true);
    dpiHelper.setMaximumSize(button, QSize(22, 22));
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    button->setStyleSheet(QStringLiteral("QPushButton{padding:0px;min-height:22px; max-height:22px;}"));
    QObject::connect(button, &QPushButton::clicked, record, slot);
    layout->addWidget(button);
}

// The looked-up text carries a place marker that arg() replaces with the property's description.
QString titled(const char *key, obs_property_t *prop)
{
    return LookupText(key).arg(QString::fromUtf8(obs_property_description(prop)));
}

} // namespace

void TVCPropertiesView::AddEditableListProperty(obs_property_t *prop, QFormLayout *layout, QLabel *&label)
{
    const char *name = obs_property_name(prop);
    OBSDataArrayAutoRelease array = obs_data_get_array(settingsData, name);
    auto *list = new QListWidget;
    list->setObjectName(QStringLiteral("editableList"));
    list->setFrameShape(QFrame::NoFrame);
    // Sorting must stay off: the rows mirror the order of the array, and the fill loop below
    // relies on entry i landing in row i.
    list->setSortingEnabled(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setEnabled(obs_property_enabled(prop));
    list->setToolTip(QString::fromUtf8(obs_property_long_description(prop)));
    const size_t count = obs_data_array_count(array);
    for (size_t i = 0; i < count; i++) {
        OBSDataAutoRelease item = obs_data_array_item(array, i);
        list->addItem(QString::fromUtf8(obs_data_get_string(item, "value")));
        QListWidgetItem *entry = list->item(static_cast<int>(i));
        // Selected and hidden are states kept by the list view, so they can be set only once the
        // entry is in the list. Nothing listens to the list itself, so restoring them writes
        // nothing back.
        entry->setSelected(obs_data_get_bool(item, "selected"));
        entry->setHidden(obs_data_get_bool(item, "hidden"));
    }
    auto info = std::make_shared<WidgetInfo>(this, prop, list);

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("propertyFileListContrl"));
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(9, 9, 9, 9);
    columnLayout->setSpacing(3);
    columnLayout->setAlignment(Qt::AlignRight);
    AddEditListButton(column, columnLayout, info.get(), "propertyButtonAdd", &WidgetInfo::EditListAdd, TVCDpiHelper());
    AddEditListButton(column, columnLayout, info.get(), "propertyButtonRemove", &WidgetInfo::EditListRemove, TVCDpiHelper());
    AddEditListButton(column, columnLayout, info.get(), "propertyButtonConfige", &WidgetInfo::EditListEdit, TVCDpiHelper());
    AddEditListButton(column, columnLayout, info.get(), "propertyButtonMoveUp", &WidgetInfo::EditListUp, TVCDpiHelper());
    AddEditListButton(column, columnLayout, info.get(), "propertyButtonMoveDown", &WidgetInfo::EditListDown, TVCDpiHelper());
    columnLayout->addStretch();

    auto *row = new QHBoxLayout;
    row->addWidget(list);
    row->addWidget(column);
    // The buttons call into the record through a raw pointer, so the view's shared pointer is what
    // keeps it alive after this method returns.
    records.push_back(info);
    label = new QLabel(QString::fromUtf8(obs_property_description(prop)));
    AddRowSpacing(TVC_PROPERTY_EDITABLE_LIST, layout);
    if (layout)
        layout->addRow(label, row);
}

void WidgetInfo::EditListAdd()
{
    step("property-window:editlist:add");
    // The menu below runs its own event loop, and the slots it triggers can rebuild the view and
    // drop the view's pointer to this record. The local share keeps the object alive until the
    // method has returned.
    std::shared_ptr<WidgetInfo> self = shared_from_this();
    // The list type picks the way in: plain strings go straight to the text dialog and source
    // entries to the source's list dialog. The remaining types get a menu with files and folder,
    // and only files-and-URLs adds a third action, which reuses the text dialog.
    const int type = tvc_property_editable_list_type(prop);
    if (type == OBS_EDITABLE_LIST_TYPE_STRINGS) {
        EditListAddText();
        return;
    }
    if (type == TVC_EDITABLE_LIST_TYPE_SOURCE_ENTRIES) {
        EditListAddList();
        return;
    }
    QMenu menu(ownerView->window());
    QAction *files = menu.addAction(LookupText("Basic.PropertiesWindow.AddFiles"));
    connect(files, &QAction::triggered, this, &WidgetInfo::EditListAddFiles);
    QAction *dir = menu.addAction(LookupText("Basic.PropertiesWindow.AddDir"));
    connect(dir, &QAction::triggered, this, &WidgetInfo::EditListAddDir);
    if (type == OBS_EDITABLE_LIST_TYPE_FILES_AND_URLS) {
        QAction *url = menu.addAction(LookupText("Basic.PropertiesWindow.AddURL"));
        connect(url, &QAction::triggered, this, &WidgetInfo::EditListAddText);
    }
    menu.exec(QCursor::pos());
}

void WidgetInfo::EditListAddText()
{
    step("property-window:editlist:addText");
    std::shared_ptr<WidgetInfo> self = shared_from_this();
    // The QPointer turns null when the widget is destroyed, which a plain pointer would not show
    // after the dialog returns.
    QPointer<QListWidget> list = qobject_cast<QListWidget *>(controlWidget.data());
    if (!list)
        return;
    // The dialog starts with empty text, and its third argument is the browse switch that
    // EditListEdit computes, so typed entries are added without browsing.
    EditableItemDialog dialog(list->window(), QString(), false);
    dialog.setWindowTitle(titled("Basic.PropertiesWindow.AddEditableListEntry", prop));
    const bool accepted = dialog.exec();
    // The dialog's loop may have rebuilt the view: only a list that still exists is written.
    if (!accepted || dialog.GetText().isEmpty() || !list)
        return;
    list->addItem(dialog.GetText());
    EditableListChanged();
}

void WidgetInfo::EditListAddFiles()
{
    step("property-window:editlist:addFiles");
    std::shared_ptr<WidgetInfo> self = shared_from_this();
    QPointer<QListWidget> list = qobject_cast<QListWidget *>(controlWidget.data());
    if (!list)
        return;
    const QStringList files = QFileDialog::getOpenFileNames(
        list->window(), titled("Basic.PropertiesWindow.AddEditableListFiles", prop),
        QString::fromUtf8(obs_property_editable_list_default_path(prop)),
        QString::fromUtf8(obs_property_editable_list_filter(prop)));
    // Cancelling gives an empty list of files and leaves the settings untouched. The second test
    // covers a list widget destroyed while the file dialog was open.
    if (files.isEmpty() || !list)
        return;
    // All chosen files are appended in one go and written by one EditableListChanged, so
    // ControlChanged runs once however many files were picked.
    list->addItems(files);
    EditableListChanged();
}

void WidgetInfo::EditListAddDir()
{
    step("property-window:editlist:addDir");
    std::shared_ptr<WidgetInfo> self = shared_from_this();
    QPointer<QListWidget> list = qobject_cast<QListWidget *>(controlWidget.data());
    if (!list)
        return;
    const QString dir = QFileDialog::getExistingDirectory(
        list->window(), titled("Basic.PropertiesWindow.AddEditableListDir", prop),
        QString::fromUtf8(obs_property_editable_list_default_path(prop)), QFileDialog::ShowDirsOnly);
    // An empty string means the folder dialog was cancelled.
    if (dir.isEmpty() || !list)
        return;
    tvc_info(false, kModule, kFile, __LINE__, 0, "PropertyOperation addDir.");
    list->addItem(dir);
    EditableListChanged();
}

void WidgetInfo::EditListAddList()
{
    std::shared_ptr<WidgetInfo> self = shared_from_this();
    QPointer<QListWidget> list = qobject_cast<QListWidget *>(controlWidget.data());
    // The dialog is built from the view's source, so without a source there is nothing to choose
    // from and the slot ends before opening it.
    OBSSource source = ownerView->GetSource();
    if (!source || !list)
        return;
    AddToListDialog dialog(list->window(), source);
    dialog.setWindowTitle(LookupText("ActiveSession.List"));
    const bool accepted = dialog.exec();
    if (!accepted || !list)
        return;
    // The entry stores the data behind the chosen combo item, not the text shown for it. An item
    // without data gives an empty string and adds nothing.
    const QString value = dialog.comboBox()->currentData().toString();
    if (value.isEmpty())
        return;
    list->addItem(value);
    EditableListChanged();
}

void WidgetInfo::EditListRemove()
{
    step("property-window:editlist:remove");
    auto *list = qobject_cast<QListWidget *>(controlWidget.data());
    if (!list)
        return;
    // Deleting a QListWidgetItem also takes it out of its list, so no separate removal is needed.
    // selectedItems() returns a copy, which stays valid while the rows disappear. With nothing
    // selected the array is still rewritten and ControlChanged still runs.
    qDeleteAll(list->selectedItems());
    EditableListChanged();
}

void WidgetInfo::EditListEdit()
{
    step("property-window:editlist:edit");
    std::shared_ptr<WidgetInfo> self = shared_from_this();
    QPointer<QListWidget> list = qobject_cast<QListWidget *>(controlWidget.data());
    if (!list)
        return;
    const QList<QListWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    // Only the first entry of the selection is edited, whatever else is selected. Its row and text
    // are copied now because the item may be deleted while a dialog is open.
    const int row = list->row(selected.first());
    const QString text = selected.first()->text();
    const int type = tvc_property_editable_list_type(prop);
    QString answer;
    if (type == OBS_EDITABLE_LIST_TYPE_FILES) {
        // A files list may hold folders as well, so what is on disk at the stored path decides
        // between the folder and the file dialog. A path that no longer exists counts as a file.
        if (QFileInfo(text).isDir())
            answer = QFileDialog::getExistingDirectory(list->window(), LookupText("Browse"), text,
                                                       QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
        else
            answer = QFileDialog::getOpenFileName(list->window(), LookupText("Browse"), text,
                                                  QString::fromUtf8(obs_property_editable_list_filter(prop)));
    } else {
        // This branch serves the types other than plain files. Strings and source entries have no
        // path to look for, so browsing is offered for the rest, such as files-and-URLs.
        const bool browse = type != OBS_EDITABLE_LIST_TYPE_STRINGS && type != TVC_EDITABLE_LIST_TYPE_SOURCE_ENTRIES;
        EditableItemDialog dialog(list->window(), text, browse, obs_property_editable_list_filter(prop));
        dialog.setWindowTitle(titled("Basic.PropertiesWindow.EditEditableListEntry", prop));
        if (dialog.exec())
            answer = dialog.GetText();
    }
    // The entry is found again by row: the dialog's loop may have changed the list.
    if (answer.isEmpty() || !list || !list->item(row))
        return;
    list->item(row)->setText(answer);
    EditableListChanged();
}

// Moves the selected entries up one row, working from the top so that a selected block keeps its
// order. With A, B, C and the last two selected, B goes to row 0, then C to row 1, giving B, C, A.
void WidgetInfo::EditListUp()
{
    step("property-window:editlist:moveUp");
    auto *list = qobject_cast<QListWidget *>(controlWidget.data());
    if (!list)
        return;
    int lastFixed = -1;
    for (int r = 0; r < list->count(); r++) {
        QListWidgetItem *item = list->item(r);
        if (!item->isSelected())
            continue;
        // lastFixed is the last row already settled by a selected entry. An entry directly beneath
        // it has nowhere to go: with rows 0 and 1 selected both stay, where a plain swap would
        // reverse them.
        if (r == lastFixed + 1) {
            lastFixed = r;
            continue;
        }
        item = list->takeItem(r);
        list->insertItem(r - 1, item);
        // Taking an item out of the list loses its selection, so it is set again; otherwise a
        // second click would not move the same entries.
        item->setSelected(true);
        lastFixed = r - 1;
    }
    EditableListChanged();
}

// The mirror of EditListUp, working from the bottom. With A, B, C and the first two selected, B
// goes to row 2, then A to row 1, giving C, A, B.
void WidgetInfo::EditListDown()
{
    step("property-window:editlist:moveDown");
    auto *list = qobject_cast<QListWidget *>(controlWidget.data());
    if (!list)
        return;
    // Starts one past the last row, so a selected last entry meets r + 1 == firstFixed and stays
    // where it is.
    int firstFixed = list->count();
    for (int r = list->count() - 1; r >= 0; r--) {
        QListWidgetItem *item = list->item(r);
        if (!item->isSelected())
            continue;
        if (r + 1 == firstFixed) {
            firstFixed = r;
            continue;
        }
        item = list->takeItem(r);
        list->insertItem(r + 1, item);
        item->setSelected(true);
        firstFixed = r + 1;
    }
    EditableListChanged();
}

void WidgetInfo::EditableListChanged()
{
    auto *list = qobject_cast<QListWidget *>(controlWidget.data());
    if (!list)
        return;
    // The array is built anew instead of patched, so removals and moves need no handling of their
    // own. The keys must match those AddEditableListProperty reads.
    OBSDataArrayAutoRelease array = obs_data_array_create();
    for (int i = 0; i < list->count(); i++) {
        QListWidgetItem *item = list->item(i);
        OBSDataAutoRelease entry = obs_data_create();
        obs_data_set_string(entry, "value", item->text().toUtf8().constData());
        obs_data_set_bool(entry, "selected", item->isSelected());
        obs_data_set_bool(entry, "hidden", item->isHidden());
        obs_data_array_push_back(array, entry);
    }
    obs_data_set_array(ownerView->GetSettings(), obs_property_name(prop), array);
    // The array has to be in the settings before this call, so that whatever reacts to the change
    // finds the new entries.
    ControlChanged();
}
