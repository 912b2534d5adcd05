/*
 * Declares one object that carries pointers to the main window's widgets, docks, menus and
 * actions, so the window's methods reach them through a single ui pointer. The members start as
 * null, so setupUi has to run before code such as connectMenuActions or InitMixerControls
 * dereferences them. The types are only forward declared, and a source that calls into a member
 * must include that member's header. TVCDpiHelper is included in full because setupUi's default
 * argument constructs one.
 */
#pragma once
// The main window's form: the preview with its title and disabled-preview placeholder, the
// scenes, sources and mixer docks, the menus and the actions, each with its object name.

#include "TVCDpiHelper.h"

#include <QString>

class QAction;
class QHBoxLayout;
class QMainWindow;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QWidget;
class SourceTree;
class TVCBasicPreview;
class TVCDock;
class TVCMenu;
class TVCPreviewTitle;
class TVCSceneListView;

// There is no destructor that deletes what the pointers name, so destroying the form leaves the
// widgets alone; their lifetime is settled elsewhere, by Qt parents or explicit deletes.
class TVCBasicForm {
public:
    // Builds the form on window; texts are locale keys, translated here.
    void setupUi(QMainWindow *window, const TVCDpiHelper &dpiHelper = TVCDpiHelper());

    QWidget *centralwidget = nullptr;
    TVCPreviewTitle *previewTitle = nullptr;
    QWidget *previewContainer = nullptr;
    TVCBasicPreview *preview = nullptr;
    QWidget *previewDisabledWidget = nullptr;
    QPushButton *enablePreviewButton = nullptr;

    TVCDock *scenesDock = nullptr;
    TVCSceneListView *scenesFrame = nullptr;
    TVCDock *sourcesDock = nullptr;
    SourceTree *sources = nullptr;
    TVCDock *mixerDock = nullptr;
    QScrollArea *hMixerScrollArea = nullptr;
    QWidget *hMixerScrollAreaContents = nullptr;
    // Rows are inserted from index 0 by rebuildMixerLayout, which relies on a stretch being the
    // last item. A fixed widget placed in front of the rows would end up among them.
    QHBoxLayout *hVolControlLayout = nullptr;
    // The mixer's two pages: 0 holds horizontal rows one above the other, 1 vertical rows side by
    // side.
    QStackedWidget *stackedMixerArea = nullptr;
    QScrollArea *vMixerScrollArea = nullptr;
    QWidget *vMixerScrollAreaContents = nullptr;
    // Filled in the same way as hVolControlLayout, but while the vertical mixer is chosen; rows
    // are not kept in both layouts at once.
    QHBoxLayout *vVolControlLayout = nullptr;

    TVCMenu *menuFile = nullptr;
    TVCMenu *viewMenu = nullptr;
    TVCMenu *menuMultiview = nullptr;
    TVCMenu *menuEdit = nullptr;
    TVCMenu *sceneCollectionMenu = nullptr;
    TVCMenu *profileMenu = nullptr;
    TVCMenu *menuTools = nullptr;
    // connectMenuActions inserts the licence entry here in front of actionCheckUpdate. Qt appends
    // the entry at the end if that action is not in this menu.
    TVCMenu *menuHelp = nullptr;

    QAction *action_Settings = nullptr;
    QAction *actionExit = nullptr;
    QAction *actionRemux = nullptr;
    QAction *actionFullscreenInterface = nullptr;
    QAction *actionAlwaysOnTop = nullptr;
    QAction *lockUI = nullptr;
    QAction *toggleListboxToolbars = nullptr;
    QAction *toggleStatusBar = nullptr;
    QAction *actionStudioMode = nullptr;
    QAction *actionCopySource = nullptr;
    QAction *actionPasteRef = nullptr;
    QAction *actionPasteDup = nullptr;
    QAction *actionRemoveSource = nullptr;
    QAction *actionRemoveScene = nullptr;
    QAction *actionLockPreview = nullptr;
    QAction *actionEditTransform = nullptr;
    QAction *actionResetTransform = nullptr;
    QAction *actionFitToScreen = nullptr;
    QAction *actionStretchToScreen = nullptr;
    QAction *actionCenterToScreen = nullptr;
    QAction *actionMoveUp = nullptr;
    QAction *actionMoveDown = nullptr;
    QAction *actionMoveToTop = nullptr;
    QAction *actionMoveToBottom = nullptr;
    QAction *actionNewSceneCollection = nullptr;
    QAction *actionDupSceneCollection = nullptr;
    QAction *actionRenameSceneCollection = nullptr;
    QAction *actionRemoveSceneCollection = nullptr;
    QAction *actionImportSceneCollection = nullptr;
    QAction *actionExportSceneCollection = nullptr;
    QAction *actionNewProfile = nullptr;
    QAction *actionDupProfile = nullptr;
    QAction *actionRenameProfile = nullptr;
    QAction *actionRemoveProfile = nullptr;
    QAction *actionImportProfile = nullptr;
    QAction *actionExportProfile = nullptr;
    // The about slot compares sender() with this pointer to tell a menu click from another call.
    QAction *actionShowAbout = nullptr;
    QAction *actionWebsite = nullptr;
    QAction *actionFAQ = nullptr;
    QAction *actionContactUs = nullptr;
    QAction *actionCheckUpdate = nullptr;
    // The preview's scaling, the transforms and the filter copy of the context menus.
    QAction *actionScaleWindow = nullptr;
    QAction *actionScaleCanvas = nullptr;
    QAction *actionScaleOutput = nullptr;
    QAction *actionCopyTransform = nullptr;
    QAction *actionPasteTransform = nullptr;
    QAction *actionRotate90CW = nullptr;
    QAction *actionRotate90CCW = nullptr;
    QAction *actionRotate180 = nullptr;
    QAction *actionFlipHorizontal = nullptr;
    QAction *actionFlipVertical = nullptr;
    QAction *actionVerticalCenter = nullptr;
    QAction *actionHorizontalCenter = nullptr;
    QAction *actionCopyFilters = nullptr;
    QAction *actionPasteFilters = nullptr;
    // ---- the dock layout reset
    QAction *resetUI = nullptr;
};
