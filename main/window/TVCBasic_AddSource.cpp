// Adding sources: the add-source menu over libobs's source types, the routes of a chosen type,
// the action record and usage event of an addition, and the screen-region selector.
#include "TVCBasic.h"

#include "TVCGipyStickerView.h"
#include "TVCTalvoSticker.h"

#include "SourceTypeList.h"
#include "TVCAction.h"
#include "TVCAddSourceMenuStyle.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCBasicSourceSelect.h"
#include "TVCMessageBox.h"
#include "TVCRegionCapture.h"
#include "frontkit.h"
#include "invoke-if-present.h"
#include "tracelog.h"
#include "usage-statistics.h"

#include <QAbstractButton>
#include <QHash>
#include <QMenu>
#include <QWidgetAction>

#include <cstring>

namespace {

// The largest texture side libobs's graphics accepts; a region is never larger.
constexpr int kMaxTextureSize = 16384;

} // namespace

// Sets found for each type except "scene" and never clears it. A list holding nothing but "scene"
// therefore leaves it false, and BuildAddSourceMenu drops the menu.
QString TVCBasic::SourceTypeMenuText(const char *id, bool &found) const
{
    if (strcmp(id, "scene") == 0)
        return TVCApplication::LocaleText("Basic.Scene");
    found = true;
    return QString::fromUtf8(obs_source_get_display_name(id));
}

// Returns a menu that the caller must delete, or null when there is no input source to offer. The
// entries carry their type id as data, and AddSourceFromAction reads it back.
QMenu *TVCBasic::BuildAddSourceMenu(QWidget *parent)
{
    auto *menu = new QMenu(TVCApplication::LocaleText("Add"), parent);
    const double dpi = parent ? TVCDpiHelper::getDpi(parent) : 1.0;
    // The menu does not own its style: it goes with the menu.
    auto *style = new TVCAddSourceMenuStyle(dpi);
    style->setParent(menu);
    menu->setStyle(style);
    menu->setStyleSheet(QStringLiteral("QMenu::item{padding-left:%1px;}").arg(TVCDpiHelper::calculate(dpi, 11)));

    // Both types start as not available. GetSourceTypeList gets the map along with the lists, and
    // only ids that are true afterwards reach the submenu.
    QMap<QString, bool> specialIds{{QStringLiteral("talvo_monitor_capture"), false},
                                   {QStringLiteral("talvo_region_source"), false}};
    QList<QStringList> groups;
    QStringList others;
    GetSourceTypeList(groups, others, specialIds);
    QMap<QString, int> typeMap;
    for (auto it = specialIds.cbegin(); it != specialIds.cend(); ++it)
        typeMap.insert(it.key(), it.value() ? 1 : 0);
    const QSize iconSize = TVCDpiHelper::calculate(dpi, QSize(30, 30));

    bool found = false;
    // The converted id is a temporary that lives until WireSourceTypeAction returns, which is
    // enough because that method copies it into the action's data.
    auto addEntry = [&](const QString &id, const QString &text) {
        QWidget *widget = CreateSourceMenuItemWidget(this, id, text, iconSize);
        auto *action = new QWidgetAction(this);
        action->setDefaultWidget(widget);
        action->setText(text);
        WireSourceTypeAction(action, id.toUtf8().constData());
        menu->addAction(action);
    };
    // The monitor and region captures sit in the stock group's sixth place, as in the dialog.
    constexpr int kMonitorRegionPlace = 5;
    for (int g = 0; g < groups.size(); ++g) {
        const QStringList &group = groups[g];
        // "scene" is always present, so the stock group is always the first.
        const bool stock = g == 0;
        for (int i = 0; i < group.size(); ++i) {
            // The submenu is built inside the condition, so the place test must come first. With 8
            // stock entries it goes in ahead of index 5, below five entries, and is the sixth.
            if (stock && i == kMonitorRegionPlace && BuildMonitorRegionMenu(menu, typeMap))
                found = true;
            addEntry(group[i], SourceTypeMenuText(group[i].toUtf8().constData(), found));
        }
        // A stock group of five or fewer never reaches index 5, so the submenu follows its last
        // entry. With six or more this test fails, and the submenu is not added twice.
        if (stock && group.size() <= kMonitorRegionPlace && BuildMonitorRegionMenu(menu, typeMap))
            found = true;
        menu->addSeparator();
    }
    if (!others.isEmpty()) {
        for (const QString &id : others)
            addEntry(id, QString::fromUtf8(obs_source_get_display_name(id.toUtf8().constData())));
        menu->addSeparator();
        found = true;
    }
    // The group entry is added without touching found: a menu with only scenes and groups still
    // counts as empty.
    addEntry(QStringLiteral("group"), TVCApplication::LocaleText("Group"));

    tvc_flush_style_recursive(menu, -1);
    menu->adjustSize();

    if (!found) {
        tvc_warn(false, "main/source", __FILE__, __LINE__, 0, "Cann't find any input source and won't popup add menu");
        delete menu;
        return nullptr;
    }
    return menu;
}

// Returns true only if a submenu was added. The map iterates in key order, so the monitor capture
// stands above the region source.
bool TVCBasic::BuildMonitorRegionMenu(QMenu *menu, const QMap<QString, int> &typeMap)
{
    QStringList offered;
    for (auto it = typeMap.cbegin(); it != typeMap.cend(); ++it) {
        if (it.value() == 1)
            offered << it.key();
    }
    if (offered.isEmpty())
        return false;
    QMenu *submenu = menu->addMenu(GetDesktopCapIcon(), TVCApplication::LocaleText("Source.MonitorRegion.MenuName"));
    for (const QString &id : offered)
        AddSourceTypeAction(submenu, id, QString::fromUtf8(obs_source_get_display_name(id.toUtf8().constData())));
    return true;
}

// The id travels in the action's data, so one slot serves all entries.
void TVCBasic::AddSourceTypeAction(QMenu *menu, const QString &id, const QString &text)
{
    auto *action = new QAction(text, this);
    action->setData(id);
    connect(action, &QAction::triggered, this, &TVCBasic::AddSourceFromAction);
    menu->addAction(action);
}

void TVCBasic::WireSourceTypeAction(QWidgetAction *action, const char *id)
{
    action->setData(QString::fromUtf8(id));
    connect(action, &QAction::triggered, this, &TVCBasic::AddSourceFromAction);
    // The embedded button takes the mouse click itself, so its click has to be passed on to the
    // action; without this, pressing the button would add nothing.
    if (auto *button = qobject_cast<QAbstractButton *>(action->defaultWidget()))
        connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
}

void TVCBasic::AddSourceFromAction()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    // The id's buffer is a temporary that lasts until AddSource returns, its modal dialog
    // included. AddSource must not keep the pointer for later.
    AddSource(action->data().toString().toUtf8().constData());
}

// Runs one of three routes: a check of the NDI runtime before the dialog, a sticker panel in place
// of the dialog, or the dialog at once. Null and empty ids are ignored.
void TVCBasic::AddSource(const char *id)
{
    if (!id || !*id)
        return;
    tvc_ui_step(false, "main/source", "addSourceMenu", "Click", __FILE__, __LINE__);

    if (strcmp(id, "ndi_source") == 0) {
        // Without a loader the result is 1, which gives the "no runtime" text. A result of 0 goes
        // on to the dialog, and any other value reports a failed initialisation.
        const int result = loadNDIRuntime ? loadNDIRuntime() : 1;
        if (result != 0) {
            const QString text =
                result == 1 ? tr("Ndi.Source.NoRuntimeFound") : tr("Ndi.Source.RuntimeInitializeFail");
            TVCAlertView::warning(this, tr("Alert.Title"), text, QDialogButtonBox::Ok);
            return;
        }
    } else if (strcmp(id, "talvo_sticker_source") == 0) {
        // A Giphy sticker source is made when a sticker is applied from the panel.
        CreateGiphyStickerView();
        giphyStickerView->SetSourcePointer(nullptr, nullptr);
        // show() has no effect on a visible panel, so hiding it first makes the panel go through a
        // fresh show each time.
        giphyStickerView->hide();
        giphyStickerView->show();
        giphyStickerView->raise();
        return;
    } else if (strcmp(id, "talvo_sticker_reaction") == 0) {
        CreateTalvoStickerView();
        talvoStickerView->hide();
        talvoStickerView->show();
        talvoStickerView->raise();
        return;
    }

    TVCBasicSourceSelect dialog(this, id);
    // The record, the action event and the usage event are sent only for a confirmed dialog, so a
    // cancelled one leaves no trace of an addition.
    if (dialog.exec() == QDialog::Accepted) {
        tvc_action_log(id, "addEvent", id);
        tvc_send_action_event(ActionEvent(QStringLiteral("button"), QStringLiteral("source"),
                                          QStringLiteral("confirmed"), tvc_action_source_type(id)));
        tvc_send_analog(QStringLiteral("/talvopc/source"),
                        {{QStringLiteral("sourceType"), GetSourceStatType(id)},
                         {QStringLiteral("item"), QString()},
                         {QStringLiteral("detail"), QString()}},
                        false);
    }
    // The dialog must still exist here, as it hands over the new source; a null result means there
    // is nothing to configure.
    OBSSource created = dialog.newSource();
    // A group gets no properties window. The direct connection makes the call run at once, while
    // created still holds its reference.
    if (created && strcmp(id, "group") != 0)
        tvc_invoke_if_present(this, "CreatePropertiesWindow(OBSSource,bool,QWidget*,int)", Qt::DirectConnection,
                              Q_ARG(OBSSource, created), Q_ARG(bool, true), Q_ARG(QWidget *, this), Q_ARG(int, 0));
}

QString TVCBasic::GetSourceStatType(const char *id)
{
    // By libobs icon type; 3001 and above are the program's own kinds.
    static const QHash<int, QString> names = {
        {1, QStringLiteral("image")},
        {2, QStringLiteral("colorPanel")},
        {3, QStringLiteral("imageSlide")},
        {4, QStringLiteral("audioCaptureDevice")},
        {5, QStringLiteral("audioOutputCaptureDevice")},
        {6, QStringLiteral("monitorWhole")},
        {7, QStringLiteral("window")},
        {8, QStringLiteral("game")},
        {9, QStringLiteral("talvoCamera")},
        {10, QStringLiteral("text")},
        {11, QStringLiteral("video")},
        {12, QStringLiteral("web")},
        {3001, QStringLiteral("bgm")},
        // The NDI name as the statistics service knows it, byte for byte.
        {3002, QString::fromUtf8(QByteArray("\x4E\x44\x49\xE2\x84\x3F\x53\x6F\x75\x72\x63\x65", 12))},
        {3003, QStringLiteral("Text Template")},
        {3004, QStringLiteral("TALVO Chat")},
        {3005, QStringLiteral("monitorPart")},
        {3007, QStringLiteral("Audio Visualizer")},
        {3008, QStringLiteral("Background Template")},
        {3009, QStringLiteral("talvoMobile")},
        {3011, QStringLiteral("timer")},
        {3012, QStringLiteral("videoCaptureDevice")},
    };
    // A null id must be answered before the strcmp calls below.
    if (!id)
        return QStringLiteral("unknown");
    if (strcmp(id, "scene") == 0 || strcmp(id, "group") == 0)
        return QString::fromUtf8(id);
    // An icon type outside the table falls back to the id itself: 6 gives "monitorWhole", while
    // 3006 has no entry and gives the id.
    return names.value(static_cast<int>(obs_source_get_icon_type(id)), QString::fromUtf8(id));
}

void TVCBasic::AddSourcePopup(const QPoint &point, QWidget *parent)
{
    // The scene is fetched only to see that there is one to add to; without it the user gets a
    // help message instead of the menu.
    OBSSourceAutoRelease scene = GetCurrentScene();
    if (!scene) {
        TVCMessageBox::information(parent, TVCApplication::LocaleText("Basic.Main.AddSourceHelp.Title"),
                                   TVCApplication::LocaleText("Basic.Main.AddSourceHelp.Text"));
        return;
    }
    QMenu *menu = BuildAddSourceMenu(parent);
    if (!menu)
        return;
    // exec blocks until the menu closes, and a chosen entry's slot runs within it, so the menu is
    // deleted only afterwards.
    menu->exec(point);
    delete menu;
}

void TVCBasic::OpenRegionCapture()
{
    // Allows one selector at a time, and none while a properties window is open.
    if (regionCapture || propertiesWindow)
        return;
    auto *selector = new TVCRegionCapture(this);
    regionCapture = selector;
    // A change of modality does not affect a window that is already visible, so it is set before
    // startCapture.
    selector->setWindowModality(Qt::ApplicationModal);
    connect(selector, &TVCRegionCapture::selectedRegion, this, [this](QRect region) {
        tvc_invoke_if_present(this, "AddSelectRegionSource(const char*,QRect)", Qt::DirectConnection,
                              Q_ARG(const char *, "talvo_region_source"), Q_ARG(QRect, region));
    });
    selector->startCapture(kMaxTextureSize, kMaxTextureSize);
}
