#include "TVCBasicForm.h"

#include "SourceTree.h"
#include "TVCApplication.h"
#include "TVCBasicPreview.h"
#include "TVCDock.h"
#include "TVCPopupMenu.h"
#include "TVCPreviewTitle.h"
#include "TVCSceneListView.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QAction *newAction(QMainWindow *window, const char *name, const char *key, bool checkable = false,
                   const QKeySequence &shortcut = QKeySequence())
{
    auto *action = new QAction(TVCApplication::LocaleText(key), window);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(checkable);
    action->setShortcut(shortcut);
    return action;
}

QAction *newAction(QMainWindow *window, const char *name, const char *key, const char *shortcut)
{
    return newAction(window, name, key, false, QKeySequence(QString::fromLatin1(shortcut)));
}

TVCMenu *newMenu(QWidget *parent, const char *name, const char *key)
{
    auto *menu = new TVCMenu(TVCApplication::LocaleText(key), parent);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

TVCDock *newDock(QMainWindow *window, const char *name, const char *key, QWidget *content, Qt::DockWidgetArea area)
{
    auto *dock = new TVCDock(window);
    dock->setObjectName(QString::fromLatin1(name));
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dock->setWidget(content);
    // After the content, which hands the dock its own (empty) title.
    dock->setWindowTitle(TVCApplication::LocaleText(key));
    window->addDockWidget(area, dock);
    return dock;
}

} // namespace

void TVCBasicForm::setupUi(QMainWindow *window, const TVCDpiHelper &dpiHelper)
{
    window->setObjectName(QStringLiteral("TVCBasic"));
    window->resize(1357, 957);
    window->setDockOptions(QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AnimatedDocks);

    action_Settings = newAction(window, "action_Settings", "Settings");
    actionExit = newAction(window, "actionExit", "Exit");
    actionRemux = newAction(window, "actionRemux", "Remux");
    actionFullscreenInterface = newAction(window, "actionFullscreenInterface", "Basic.MainMenu.View.Fullscreen.Interface",
                                          true, QKeySequence(Qt::Key_F11));
    actionAlwaysOnTop = newAction(window, "actionAlwaysOnTop", "Basic.MainMenu.AlwaysOnTop", true);
    lockUI = newAction(window, "lockUI", "Basic.MainMenu.View.LockUI", true);
    toggleListboxToolbars = newAction(window, "toggleListboxToolbars", "Basic.MainMenu.View.ListboxToolbars", true);
    toggleStatusBar = newAction(window, "toggleStatusBar", "Basic.MainMenu.View.StatusBar", true);
    actionStudioMode = newAction(window, "actionStudioMode", "Basic.MainMenu.View.StudioMode", true);
    actionCopySource = newAction(window, "actionCopySource", "Copy", false, QKeySequence::Copy);
    actionPasteRef = newAction(window, "actionPasteRef", "PasteReference", false, QKeySequence::Paste);
    actionPasteDup = newAction(window, "actionPasteDup", "PasteDuplicate");
    actionRemoveSource = newAction(window, "actionRemoveSource", "Delete", false, QKeySequence::Delete);
    actionRemoveScene = newAction(window, "actionRemoveScene", "Delete", false, QKeySequence::Delete);
    actionLockPreview = newAction(window, "actionLockPreview", "Basic.MainMenu.Edit.LockPreview", true);
    actionEditTransform = newAction(window, "actionEditTransform", "Basic.MainMenu.Edit.Transform.EditTransform", "Ctrl+E");
    actionResetTransform = newAction(window, "actionResetTransform", "Basic.MainMenu.Edit.Transform.ResetTransform", "Ctrl+R");
    actionFitToScreen = newAction(window, "actionFitToScreen", "Basic.MainMenu.Edit.Transform.FitToScreen", "Ctrl+F");
    actionStretchToScreen = newAction(window, "actionStretchToScreen", "Basic.MainMenu.Edit.Transform.StretchToScreen", "Ctrl+S");
    actionCenterToScreen = newAction(window, "actionCenterToScreen", "Basic.MainMenu.Edit.Transform.CenterToScreen", "Ctrl+D");
    actionMoveUp = newAction(window, "actionMoveUp", "Basic.MainMenu.Edit.Order.MoveUp", "Ctrl+Up");
    actionMoveDown = newAction(window, "actionMoveDown", "Basic.MainMenu.Edit.Order.MoveDown", "Ctrl+Down");
    actionMoveToTop = newAction(window, "actionMoveToTop", "Basic.MainMenu.Edit.Order.MoveToTop", "Ctrl+Home");
    actionMoveToBottom = newAction(window, "actionMoveToBottom", "Basic.MainMenu.Edit.Order.MoveToBottom", "Ctrl+End");
    actionNewSceneCollection = newAction(window, "actionNewSceneCollection", "New");
    actionDupSceneCollection = newAction(window, "actionDupSceneCollection", "Duplicate");
    actionRenameSceneCollection = newAction(window, "actionRenameSceneCollection", "Rename");
    actionRemoveSceneCollection = newAction(window, "actionRemoveSceneCollection", "Remove");
    actionImportSceneCollection = newAction(window, "actionImportSceneCollection", "Import");
    actionExportSceneCollection = newAction(window, "actionExportSceneCollection", "Export");
    actionNewProfile = newAction(window, "actionNewProfile", "New");
    actionImportProfile = newAction(window, "actionImportProfile", "Import");
    actionExportProfile = newAction(window, "actionExportProfile", "Export");
    actionDupProfile = newAction(window, "actionDupProfile", "Duplicate");
    actionRenameProfile = newAction(window, "actionRenameProfile", "Rename");
    actionRemoveProfile = newAction(window, "actionRemoveProfile", "Remove");
    actionShowAbout = newAction(window, "actionShowAbout", "Basic.MainMenu.Help.About");
    actionWebsite = newAction(window, "actionWebsite", "Basic.MainMenu.Help.Website");
    actionFAQ = newAction(window, "actionFAQ", "Basic.MainMenu.Help.FAQ");
    actionContactUs = newAction(window, "actionContactUs", "Basic.MainMenu.Help.ContactUs");
    actionCheckUpdate = newAction(window, "actionCheckUpdate", "Basic.MainMenu.Help.CheckForUpdates");
    actionScaleWindow = newAction(window, "actionScaleWindow", "Basic.MainMenu.Edit.Scale.Window", true);
    actionScaleCanvas = newAction(window, "actionScaleCanvas", "Basic.MainMenu.Edit.Scale.Canvas", true);
    actionScaleOutput = newAction(window, "actionScaleOutput", "Basic.MainMenu.Edit.Scale.Output", true);
    actionCopyTransform = newAction(window, "actionCopyTransform", "Basic.MainMenu.Edit.Transform.CopyTransform", "Ctrl+Shift+C");
    actionPasteTransform = newAction(window, "actionPasteTransform", "Basic.MainMenu.Edit.Transform.PasteTransform", "Ctrl+Shift+V");
    actionRotate90CW = newAction(window, "actionRotate90CW", "Basic.MainMenu.Edit.Transform.Rotate90CW");
    actionRotate90CCW = newAction(window, "actionRotate90CCW", "Basic.MainMenu.Edit.Transform.Rotate90CCW");
    actionRotate180 = newAction(window, "actionRotate180", "Basic.MainMenu.Edit.Transform.Rotate180");
    actionFlipHorizontal = newAction(window, "actionFlipHorizontal", "Basic.MainMenu.Edit.Transform.FlipHorizontal");
    actionFlipVertical = newAction(window, "actionFlipVertical", "Basic.MainMenu.Edit.Transform.FlipVertical");
    actionVerticalCenter = newAction(window, "actionVerticalCenter", "Basic.MainMenu.Edit.Transform.VerticalCenter");
    actionHorizontalCenter = newAction(window, "actionHorizontalCenter", "Basic.MainMenu.Edit.Transform.HorizontalCenter");
    actionCopyFilters = newAction(window, "actionCopyFilters", "Copy.Filters");
    actionPasteFilters = newAction(window, "actionPasteFilters", "Paste.Filters");

    QMenuBar *bar = window->menuBar();
    // An action sits in one menu only: the popup menu keeps one entry per action.
    menuFile = newMenu(bar, "menuFile", "Basic.MainMenu.File");
    menuFile->addAction(action_Settings);
    menuFile->addSeparator();
    menuFile->addAction(actionExit);

    viewMenu = newMenu(bar, "viewMenu", "Basic.MainMenu.View");
    viewMenu->addAction(actionFullscreenInterface);
    viewMenu->addAction(actionAlwaysOnTop);
    viewMenu->addAction(actionStudioMode);
    viewMenu->addAction(lockUI);
    viewMenu->addAction(toggleListboxToolbars);
    viewMenu->addAction(toggleStatusBar);
    menuMultiview = newMenu(viewMenu, "menuMultiview", "MultiviewProjector");
    viewMenu->addMenu(menuMultiview);

    menuEdit = newMenu(bar, "menuEdit", "Basic.MainMenu.Edit");
    for (QAction *action : {actionCopySource, actionPasteRef, actionPasteDup, actionLockPreview, actionEditTransform,
                            actionResetTransform, actionFitToScreen, actionStretchToScreen, actionCenterToScreen,
                            actionMoveUp, actionMoveDown, actionMoveToTop, actionMoveToBottom})
        menuEdit->addAction(action);

    sceneCollectionMenu = newMenu(bar, "sceneCollectionMenu", "Basic.MainMenu.SceneCollection");
    // The fixed rows; one entry per collection follows the separator.
    for (QAction *action : {actionNewSceneCollection, actionExportSceneCollection, actionImportSceneCollection})
        sceneCollectionMenu->addAction(action);
    sceneCollectionMenu->addSeparator();

    profileMenu = newMenu(bar, "profileMenu", "Basic.MainMenu.Profile");
    for (QAction *action : {actionNewProfile, actionExportProfile, actionImportProfile})
        profileMenu->addAction(action);
    profileMenu->addSeparator();

    menuTools = newMenu(bar, "menuTools", "Basic.MainMenu.Tools");
    menuTools->addAction(actionRemux);

    menuHelp = newMenu(bar, "menuHelp", "Basic.MainMenu.Help");
    for (QAction *action : {actionShowAbout, actionWebsite, actionFAQ, actionContactUs, actionCheckUpdate})
        menuHelp->addAction(action);

    for (TVCMenu *menu : {menuFile, viewMenu, menuEdit, sceneCollectionMenu, profileMenu, menuTools, menuHelp})
        bar->addMenu(menu);

    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    auto *centralLayout = new QVBoxLayout(centralwidget);
    centralLayout->setObjectName(QStringLiteral("centralLayout"));
    centralLayout->setContentsMargins(0, 0, 0, 20);
    centralLayout->setSpacing(0);
    previewTitle = new TVCPreviewTitle(centralwidget);
    previewTitle->setObjectName(QStringLiteral("previewTitle"));
    centralLayout->addWidget(previewTitle);

    previewContainer = new QWidget(centralwidget);
    previewContainer->setObjectName(QStringLiteral("previewContainer"));
    auto *previewLayout = new QVBoxLayout(previewContainer);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    preview = new TVCBasicPreview(previewContainer);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setMinimumSize(32, 32);
    preview->setFocusPolicy(Qt::ClickFocus);
    preview->setContextMenuPolicy(Qt::CustomContextMenu);
    previewLayout->addWidget(preview, 1);
    previewDisabledWidget = new QWidget(previewContainer);
    previewDisabledWidget->setObjectName(QStringLiteral("previewDisabledWidget"));
    auto *disabledLayout = new QVBoxLayout(previewDisabledWidget);
    enablePreviewButton = new QPushButton(TVCApplication::LocaleText("Basic.Main.PreviewConextMenu.Enable"),
                                          previewDisabledWidget);
    enablePreviewButton->setObjectName(QStringLiteral("enablePreviewButton"));
    disabledLayout->addStretch(1);
    disabledLayout->addWidget(enablePreviewButton, 0, Qt::AlignCenter);
    disabledLayout->addStretch(1);
    previewLayout->addWidget(previewDisabledWidget, 1);
    centralLayout->addWidget(previewContainer, 1);
    window->setCentralWidget(centralwidget);

    scenesFrame = new TVCSceneListView();
    scenesFrame->setObjectName(QStringLiteral("scenesFrame"));
    scenesDock = newDock(window, "scenesDock", "Basic.Main.Scenes", scenesFrame, Qt::BottomDockWidgetArea);

    sources = new SourceTree(nullptr, dpiHelper);
    sources->setObjectName(QStringLiteral("sources"));
    sources->setContextMenuPolicy(Qt::CustomContextMenu);
    sourcesDock = newDock(window, "sourcesDock", "Basic.Main.Sources", sources, Qt::BottomDockWidgetArea);

    hMixerScrollArea = new QScrollArea();
    hMixerScrollArea->setObjectName(QStringLiteral("hMixerScrollArea"));
    hMixerScrollArea->setWidgetResizable(true);
    hMixerScrollArea->setFrameShape(QFrame::NoFrame);
    hMixerScrollAreaContents = new QWidget();
    hMixerScrollAreaContents->setObjectName(QStringLiteral("hMixerScrollAreaContents"));
    hVolControlLayout = new QHBoxLayout(hMixerScrollAreaContents);
    hVolControlLayout->setObjectName(QStringLiteral("hVolControlLayout"));
    hVolControlLayout->setContentsMargins(0, 0, 0, 0);
    // Horizontal rows are wide: they stack.
    hVolControlLayout->setDirection(QBoxLayout::TopToBottom);
    hVolControlLayout->addStretch(1);
    hMixerScrollArea->setWidget(hMixerScrollAreaContents);
    hMixerScrollArea->setContextMenuPolicy(Qt::CustomContextMenu);

    vMixerScrollArea = new QScrollArea();
    vMixerScrollArea->setObjectName(QStringLiteral("vMixerScrollArea"));
    vMixerScrollArea->setWidgetResizable(true);
    vMixerScrollArea->setFrameShape(QFrame::NoFrame);
    vMixerScrollArea->setContextMenuPolicy(Qt::CustomContextMenu);
    vMixerScrollAreaContents = new QWidget();
    vMixerScrollAreaContents->setObjectName(QStringLiteral("vMixerScrollAreaContents"));
    vVolControlLayout = new QHBoxLayout(vMixerScrollAreaContents);
    vVolControlLayout->setObjectName(QStringLiteral("vVolControlLayout"));
    vVolControlLayout->setContentsMargins(0, 0, 0, 0);
    vVolControlLayout->addStretch(1);
    vMixerScrollArea->setWidget(vMixerScrollAreaContents);

    stackedMixerArea = new QStackedWidget();
    stackedMixerArea->setObjectName(QStringLiteral("stackedMixerArea"));
    stackedMixerArea->addWidget(hMixerScrollArea);
    stackedMixerArea->addWidget(vMixerScrollArea);
    mixerDock = newDock(window, "mixerDock", "Mixer", stackedMixerArea, Qt::BottomDockWidgetArea);

    // ---- the dock layout reset and the bars' first checks
    resetUI = newAction(window, "resetUI", "Basic.MainMenu.View.ResetUI");
    viewMenu->insertAction(toggleListboxToolbars, resetUI);
    // Both bars show until the settings say otherwise.
    toggleListboxToolbars->setChecked(true);
    toggleStatusBar->setChecked(true);
}
