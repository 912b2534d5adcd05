/*
 * Builds the installer's window in code and leads the user through it, while the core does the
 * work. A click checks its preconditions, plays an animation, and the animation's finished action
 * starts the run. The core's progress signal then feeds the bar and the percentage, and its finish
 * signal either closes the window or plays a closing animation that leads to the last view. The
 * core's mode, 1 for uninstalling, decides which bar, title and final view are used. Choosing a
 * language swaps the translator, the texts, the title and the core's language identifier together.
 */
#include "SetupMain.h"

#include "AnimationLabel.h"
#include "CommonFunctions.h"
#include "ComplexComboboxFrame.h"
#include "NoFrameMessageBox.h"
#include "SetupCore.h"
#include "SetupRecords.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <QTranslator>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const char kInstallLoop[] = ":/Images/Resources/skin/install_loop/apngframe";
const char kCompleteLoop[] = ":/Images/Resources/skin/complete_loop/apngframe";

// Returns the widget with its own type, so that creating, naming and storing it fit in one
// expression. The object name is what style sheet selectors can match.
template<typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The layout is installed on the frame, which then owns it. A widget takes a single layout, so
// call this once per frame.
QHBoxLayout *rowOf(QFrame *frame, int left, int right, int spacing)
{
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(left, 0, right, 0);
    row->setSpacing(spacing);
    return row;
}

} // namespace

// Stays outside the namespace above: Q_INIT_RESOURCE declares a function and cannot be used inside
// a namespace.
static void initSetupResources()
{
    // The resources live in a static library: they are pulled in by name.
    Q_INIT_RESOURCE(TalvoSetup);
    Q_INIT_RESOURCE(skin_frames);
}

SetupMain::SetupMain(QWidget *parent) : TVCDialogView(parent), m_core(new SetupCore(this))
{
    // Has to precede buildForm, which reads the logo from these resources.
    initSetupResources();
    setObjectName(QStringLiteral("SetupMain"));
    // On the window itself, so that it wins over the view's own sheet, scaled per DPI.
    TVCDpiHelper().setCss(this, {QByteArrayLiteral("WindowStyle")});
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setHasCaption(false);
    setHasCloseButton(false);
    setEscapeCloseEnabled(false);
    buildForm();
    setFixedSize(710, 401);

    // The core puts its questions and alerts through these two functions, so that the dialogs get
    // this window as parent. The core is a child of the window, which is why the lambdas may hold
    // this.
    m_core->setAskFunction([this](const QString &title, const QString &text, const QString &yes, const QString &no) {
        return askUser(this, title, text, {{yes, SetupCore::AnswerYes}, {no, SetupCore::AnswerNo}});
    });
    m_core->setAlertFunction([this](const QString &title, const QString &text) { showAlert(title, text, this); });
    connect(m_core, &SetupRunner::progressChanged, this, [this](int value, int maximum) {
        QProgressBar *bar = m_core->mode() == 1 ? m_uninstallBar : m_installBar;
        // The range goes first, because QProgressBar ignores a value outside it. A maximum of 0
        // would turn the bar into a busy indicator, hence at least 1.
        bar->setMaximum(qMax(1, maximum));
        bar->setValue(value);
        if (m_core->mode() == 1)
            updateUninstallProgressText();
        else
            updateInstallProgressText();
    });
    connect(m_core, &SetupRunner::setupFinished, this, [this](int code) {
        // The header with the close button was hidden when the run was started. From here on
        // closing is possible again.
        m_header->show();
        if (code != 0) {
            // Declined, cancelled, or failed with its alert shown: nothing is left to start.
            close();
            return;
        }
        if (m_core->mode() == 1)
            toFinishUninstall();
        else
            toFinishInstall();
    });
    // A run under way cannot be closed: every request waits for its end.
    setCloseEventCallback([this](QCloseEvent *event) {
        if (m_core->isRunning())
            return false;
        m_progressLogo->stop();
        m_uninstallLogo->stop();
        callBaseCloseEvent(event);
        return true;
    });
}

SetupMain::~SetupMain() = default;

// Creates every widget once. The order in which the pages enter the stack fixes their indexes: 0
// guide, 1 progress, 2 uninstall. The init functions and on_InstallBtn_clicked switch pages by
// these numbers, so a new page belongs at the end.
void SetupMain::buildForm()
{
    auto *outer = new QVBoxLayout(content());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *inner = new QVBoxLayout;
    inner->setSpacing(5);
    inner->setContentsMargins(0, 0, 0, 25);
    outer->addLayout(inner);

    // Starts above the stack and is later moved into a logo by moveHeaderTo, so it must not be
    // assumed to stay in this layout.
    m_header = named(new QFrame, "HeaderFrame");
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(0, 5, 5, 0);
    headerRow->addStretch();
    m_closeBtn = named(new QPushButton, "closeBtn");
    headerRow->addWidget(m_closeBtn);
    inner->addWidget(m_header);

    m_stack = named(new QStackedWidget, "stackedWidget");
    inner->addWidget(m_stack, 1);

    // page 0: guide
    m_guidePage = named(new QWidget, "GuidePage");
    auto *guide = new QVBoxLayout(m_guidePage);
    guide->setSpacing(0);
    auto *logo = named(new QLabel, "InstallLogo");
    logo->setAlignment(Qt::AlignCenter);
    logo->setPixmap(QIcon(QStringLiteral(":/Images/Resources/skin/logo.svg")).pixmap(96, 96));
    guide->addWidget(logo, 1);
    auto *buttonFrame = named(new QFrame, "InstallButtonFrame");
    auto *buttonRow = rowOf(buttonFrame, 0, 0, 0);
    m_installBtn = named(new QPushButton, "InstallBtn");
    buttonRow->addStretch();
    buttonRow->addWidget(m_installBtn);
    buttonRow->addStretch();
    guide->addWidget(buttonFrame);
    auto *languageFrame = named(new QFrame, "LanguageFrame");
    auto *languageColumn = new QVBoxLayout(languageFrame);
    languageColumn->setContentsMargins(0, 12, 0, 0);
    languageColumn->setSpacing(0);
    m_languageBox = named(new ComplexComboboxFrame, "LanguageComplex");
    m_languageBox->setFrameShape(QFrame::StyledPanel);
    m_languageBox->setFrameShadow(QFrame::Raised);
    languageColumn->addWidget(m_languageBox, 0, Qt::AlignTop);
    languageColumn->addSpacing(20);
    guide->addWidget(languageFrame, 0, Qt::AlignHCenter | Qt::AlignTop);
    auto *folderFrame = named(new QFrame, "FolderFrame");
    auto *folderRow = rowOf(folderFrame, 0, 0, 8);
    folderRow->addStretch();
    m_folderTipLabel = named(new QLabel, "FolderTipLabel");
    folderRow->addWidget(m_folderTipLabel);
    m_folderLabel = named(new QLabel, "FolderLabel");
    folderRow->addWidget(m_folderLabel);
    m_changeFolderBtn = named(new QRadioButton, "ChangeFolderBtn");
    // This radio button works as a push button: its slot clears the check mark on each click. A
    // checked auto-exclusive button that has siblings of its kind would refuse to be unchecked.
    m_changeFolderBtn->setAutoExclusive(false);
    folderRow->addWidget(m_changeFolderBtn);
    folderRow->addStretch();
    guide->addWidget(folderFrame);
    m_stack->addWidget(m_guidePage);

    // page 1: progress
    auto *progressPage = named(new QWidget, "ProgressPage");
    auto *progress = new QVBoxLayout(progressPage);
    progress->setSpacing(0);
    progress->setContentsMargins(0, 0, 0, 0);
    m_progressLogo = named(new AnimationLabel, "ProgressLogo");
    m_progressLogo->setAlignment(Qt::AlignCenter);
    progress->addWidget(m_progressLogo, 40);
    m_progressTxtFrame = named(new QFrame, "ProgressTxtFrame");
    auto *txtRow = rowOf(m_progressTxtFrame, 28, 30, 0);
    m_installText = named(new QLabel(QStringLiteral("0%")), "InstallPrecessTxt");
    m_installText->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    txtRow->addWidget(m_installText);
    txtRow->addStretch();
    progress->addWidget(m_progressTxtFrame, 1);
    m_installProcessFrame = named(new QFrame, "InstallProcessFrame");
    m_installBar = named(new QProgressBar, "InstallProgressBar");
    m_installBar->setTextVisible(false);
    // A fresh QProgressBar holds -1, below its minimum, which updateInstallProgressText would show
    // as "-1%".
    m_installBar->setValue(0);
    rowOf(m_installProcessFrame, 30, 30, 20)->addWidget(m_installBar);
    progress->addWidget(m_installProcessFrame, 1);
    // Shares the page with the progress bar: initInstallPage hides it, and toStart shows it in the
    // bar's place.
    m_startFrame = named(new QFrame, "StartFrame");
    auto *startRow = rowOf(m_startFrame, 20, 20, 0);
    m_startButton = named(new QPushButton, "StartButton");
    startRow->addStretch();
    startRow->addWidget(m_startButton);
    startRow->addStretch();
    progress->addWidget(m_startFrame, 1);
    m_stack->addWidget(progressPage);

    // page 2: uninstall
    auto *uninstallPage = named(new QWidget, "UninstallPage");
    auto *uninstall = new QVBoxLayout(uninstallPage);
    uninstall->setSpacing(5);
    // Carries the still logo until the user confirms; then the same label plays the animations.
    m_uninstallLogo = named(new AnimationLabel, "UninstallLogo");
    m_uninstallLogo->setAlignment(Qt::AlignCenter);
    m_uninstallLogo->setPixmap(QIcon(QStringLiteral(":/Images/Resources/skin/logo.svg")).pixmap(96, 96));
    uninstall->addWidget(m_uninstallLogo, 1);
    m_uninstallFrame = named(new QFrame, "UninstallFrame");
    auto *uninstallRow = rowOf(m_uninstallFrame, 0, 0, 10);
    m_uninstallBtn = named(new QPushButton, "UninstallBtn");
    m_cancelUninstallBtn = named(new QPushButton, "CancelUninstallMainBtn");
    m_finishedUninstallBtn = named(new QPushButton, "FinishedUninstallBtn");
    uninstallRow->addStretch();
    uninstallRow->addWidget(m_uninstallBtn);
    uninstallRow->addWidget(m_cancelUninstallBtn);
    uninstallRow->addWidget(m_finishedUninstallBtn);
    uninstallRow->addStretch();
    uninstall->addWidget(m_uninstallFrame);
    m_uninstallTxtFrame = named(new QFrame, "UninstallTxtFrame");
    m_uninstallText = named(new QLabel(QStringLiteral("%0")), "UninstallPro");
    rowOf(m_uninstallTxtFrame, 30, 30, 0)->addWidget(m_uninstallText);
    uninstall->addWidget(m_uninstallTxtFrame);
    m_uninstallProcessFrame = named(new QFrame, "CancelUinstallProcessFrame");
    m_uninstallBar = named(new QProgressBar, "UninstallProgressBar");
    m_uninstallBar->setTextVisible(false);
    m_uninstallBar->setValue(0);
    rowOf(m_uninstallProcessFrame, 30, 30, 20)->addWidget(m_uninstallBar);
    uninstall->addWidget(m_uninstallProcessFrame);
    m_stack->addWidget(uninstallPage);

    // In a dialog, Enter presses an auto-default button that has the focus. Without the flag,
    // Enter does not start or cancel a run that way.
    for (QPushButton *button : {m_installBtn, m_startButton, m_uninstallBtn, m_cancelUninstallBtn,
                                m_finishedUninstallBtn, m_closeBtn})
        button->setAutoDefault(false);
    connect(m_installBtn, &QPushButton::clicked, this, &SetupMain::on_InstallBtn_clicked);
    connect(m_changeFolderBtn, &QRadioButton::clicked, this, &SetupMain::on_ChangeFolderBtn_clicked);
    connect(m_startButton, &QPushButton::clicked, this, &SetupMain::on_StartButton_clicked);
    connect(m_uninstallBtn, &QPushButton::clicked, this, &SetupMain::on_UninstallBtn_clicked);
    connect(m_cancelUninstallBtn, &QPushButton::clicked, this, &SetupMain::on_CancelUninstallMainBtn_clicked);
    connect(m_finishedUninstallBtn, &QPushButton::clicked, this, &SetupMain::on_FinishedUninstallBtn_clicked);
    connect(m_closeBtn, &QPushButton::clicked, this, &SetupMain::on_closeBtn_clicked);
    // Queued: the menu opens after the press has been handled.
    connect(m_languageBox, &ComplexComboboxFrame::buttonPressed, this, &SetupMain::onLangClicked, Qt::QueuedConnection);
    // Last, because it sets texts on widgets made all through this function.
    retranslateUi();
}

// Runs once from buildForm and again at each language change, so every translated text that stays
// on the form belongs here. The title set here is provisional: onSelectLang calls updateTitle
// afterwards.
void SetupMain::retranslateUi()
{
    setWindowTitle(tr("SetupMain"));
    m_closeBtn->setToolTip(tr("Close"));
    if (m_core->isUpdateRun()) {
        // An update names what it replaces: the folder is the installation's own.
        m_installBtn->setText(tr("Update"));
        m_folderTipLabel->setText(tr("Update %1 from version %2 to %3")
                                      .arg(QStringLiteral("Talvo Cast"), m_installedVersion, m_core->version()));
    } else {
        m_installBtn->setText(tr("Install"));
        m_folderTipLabel->setText(tr("Setup to"));
    }
    m_changeFolderBtn->setText(tr("Change Folder"));
    m_startButton->setText(tr("Start"));
    m_uninstallBtn->setText(tr("Uninstall"));
    m_cancelUninstallBtn->setText(tr("Cancel"));
    m_finishedUninstallBtn->setText(tr("Finish"));
}

void SetupMain::setTranslators(const SetupLanguages::TranslatorMap &translators)
{
    m_translators = translators;
}

QString SetupMain::currentLanguage() const
{
    return m_currentLanguage;
}

// A record that is not a number becomes 0, which counts as no earlier language. The mode must be
// set before this, since the title chosen along the way depends on it.
void SetupMain::selectInitialLanguage()
{
    onSelectLang(SetupLanguages::getInitialLanguageName(m_translators, SetupRecords::getInstallLanguage().toInt(),
                                                        QLocale::system()));
}

void SetupMain::onLangClicked()
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("LanguageMenu"));
    for (auto it = m_translators.cbegin(); it != m_translators.cend(); ++it) {
        // The action's text is the map's key, and onSelectLang looks the translator up by that
        // same text.
        QAction *action = menu.addAction(it.key());
        action->setCheckable(true);
        action->setChecked(it.key() == m_currentLanguage);
    }
    // Centres the menu below the box, taking the menu as 180 wide: a box 220 wide puts it 20 to
    // the right of the box's left edge, one 140 wide puts it 20 to the left.
    const QPoint at((m_languageBox->width() - 180) / 2, m_languageBox->height());
    if (QAction *chosen = menu.exec(m_languageBox->mapToGlobal(at)))
        onSelectLang(chosen->text());
    // Also needed when the menu is dismissed without a choice.
    m_languageBox->resetState();
}

// Switches everything that depends on the language. An unknown name changes nothing, which covers
// the "English" that getInitialLanguageName returns when no translation was loaded: the source
// texts stay, and the core's identifier is not touched.
void SetupMain::onSelectLang(const QString &txt)
{
    const auto translator = m_translators.value(txt);
    if (!translator)
        return;
    // Only the chosen language stays installed: an earlier one would answer what the new one
    // leaves untranslated.
    if (m_installedTranslator)
        QCoreApplication::removeTranslator(m_installedTranslator.data());
    // Must come before retranslateUi, because tr() reads from the translators installed at that
    // moment.
    QCoreApplication::installTranslator(translator.data());
    // Holds a share of the translator, so that it stays alive while installed even if
    // setTranslators replaces the map.
    m_installedTranslator = translator;
    retranslateUi();
    m_languageBox->setText(txt);
    m_core->addLog(QStringLiteral(" set lang ") + txt + QStringLiteral(" file ") + translator->language());
    const int lcid = SetupLanguages::getLanguageLcid(translator->language());
    m_core->setLanguageLcid(lcid);
    m_core->addLog(QStringLiteral("lang CID ") + QString::number(lcid));
    TVCDpiHelper().setCss(this, {QByteArrayLiteral("WindowStyle")});
    m_currentLanguage = txt;
    // After retranslateUi, which has just put the provisional title back.
    updateTitle();
}

// Mode 1 goes before the update test, so an uninstall run is titled as such in either case.
void SetupMain::updateTitle()
{
    const QString title = m_core->mode() == 1 ? tr("Uninstall") : m_core->isUpdateRun() ? tr("Update") : tr("Install");
    // Qt can append the display name to a window title that does not end with it. With both equal
    // the word appears once.
    QGuiApplication::setApplicationDisplayName(title);
    setWindowTitle(title);
}

void SetupMain::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Window coordinates. The window has no frame, so dragging is done by hand from this
        // point.
        m_pressPos = event->pos();
    }
    TVCDialogView::mousePressEvent(event);
}

void SetupMain::mouseMoveEvent(QMouseEvent *event)
{
    // The window follows by the distance from the pressed point: pressed at (100, 10) and now at
    // (130, 15), it moves by (30, 5). That brings the pointer back to the pressed point, so the
    // next event measures a fresh step.
    if (m_dragging)
        move(pos() + event->pos() - m_pressPos);
    TVCDialogView::mouseMoveEvent(event);
}

void SetupMain::mouseReleaseEvent(QMouseEvent *event)
{
    // Any button's release ends the drag, and only then is the position corrected, so the window
    // may leave the screen while it is being dragged.
    m_dragging = false;
    keepOnScreen();
    TVCDialogView::mouseReleaseEvent(event);
}

void SetupMain::keepOnScreen()
{
    // There is no window handle before the native window exists; the primary screen stands in
    // then.
    QScreen *screen = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    if (area.contains(geometry().center()))
        return;
    // For the 710 x 401 window the half is (355, 200). On a 1920 x 1080 screen at the origin,
    // whose centre is (959, 539), the window goes to (604, 339).
    move(area.center() - rect().bottomRight() / 2);
}

// The core learns the mode first, because the page setup below reads it back for the title. A mode
// other than 0 or 1 reaches the core but leaves the page as it is.
void SetupMain::setMode(int mode)
{
    m_core->setMode(mode);
    if (mode == 0)
        initInstallPage();
    else if (mode == 1)
        initUninstallPage();
}

int SetupMain::exitCode() const
{
    return m_core->exitCode();
}

void SetupMain::initInstallPage()
{
    // Read first: an update's texts name it.
    m_installedVersion = CommonFunctions::getInstalledVersion();
    selectInitialLanguage();
    // Shows the core's own folder and hands it back in normalised form, so that the label and the
    // core agree before the user touches anything.
    setInstallPath(m_core->getInstallDir());
    m_startFrame->hide();
    m_stack->setCurrentIndex(0);
    updateInstallProgressText();
}

// Leaves the question view: Uninstall and Cancel are visible, while the bar, the percentage and
// Finish wait for their turn.
void SetupMain::initUninstallPage()
{
    selectInitialLanguage();
    m_uninstallProcessFrame->hide();
    m_uninstallTxtFrame->hide();
    m_stack->setCurrentIndex(2);
    m_finishedUninstallBtn->hide();
    updateUninstallProgressText();
}

// The one place that sets the folder, keeping the core, the label and the tooltip in step. It does
// not judge the folder; checkPath does that.
void SetupMain::setInstallPath(const QString &path)
{
    const QString folder = SetupCore::normalizeInstallDir(path);
    m_installPath = QDir::cleanPath(folder);
    m_core->setInstallDir(folder);
    // The label is cut to 300 pixels, so the tooltip carries the whole path.
    m_folderLabel->setText(m_folderLabel->fontMetrics().elidedText(m_installPath, Qt::ElideRight, 300));
    m_folderLabel->setToolTip(m_installPath);
    // Keeps the path as it was passed in; the next folder dialog opens there.
    setWindowFilePath(path);
    m_core->addLog(QStringLiteral("change folder  "));
}

// The stored path has no trailing slash, and callers append file names to this result. An empty
// path stays empty, since a lone slash would mean the root.
QString SetupMain::getInstallDir() const
{
    return m_installPath.isEmpty() ? QString() : m_installPath + QLatin1Char('/');
}

quint64 SetupMain::getDiskFreeSpaceMB() const
{
    const qint64 bytes = CommonFunctions::freeBytesAt(m_installPath);
    // Whole megabytes, rounded down: 1,572,864 bytes give 1. Zero or a negative count gives 0,
    // which checkPath treats as no space.
    return bytes > 0 ? quint64(bytes) >> 20 : 0;
}

// Tests the folder, then the path's length, then the space. The first failure writes the log,
// leaves its reason with the core, alerts the user and returns false.
bool SetupMain::checkPath()
{
    // The folder itself need not exist yet, so its parent is examined: it has to be a writable
    // directory.
    QFileInfo parent(QFileInfo(m_installPath).absolutePath());
    // A new account may lack the data folder itself: the standard place is made, a chosen
    // folder's missing parent is not.
    const QString dataHome = QFileInfo(QDir::cleanPath(CommonFunctions::getDefaultInstallDir())).absolutePath();
    if (!parent.exists() && parent.absoluteFilePath() == dataHome) {
        QDir().mkpath(dataHome);
        // QFileInfo caches what it read. Without the refresh the directory just made would still
        // count as missing.
        parent.refresh();
    }
    if (m_installPath.isEmpty() || m_installPath.contains(QLatin1Char(';')) || !parent.isDir()
        || !parent.isWritable()) {
        CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("path invalid "));
        m_core->setEndReason(QStringLiteral("the installation folder %1 cannot be used").arg(m_installPath));
        showAlert(tr("Notice"), tr("path is invalid "), this);
        return false;
    }
    // Counts UTF-16 units of the path without its trailing slash: 159 pass, 160 do not.
    if (m_installPath.size() >= 160) {
        CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("path too long "));
        m_core->setEndReason(QStringLiteral("the installation folder's path is too long"));
        showAlert(tr("Notice"), tr("path is too long"), this);
        return false;
    }
    // The package's own unpacked size decides, with a margin.
    const quint64 neededMB = quint64(SetupCore::requiredFreeBytes(m_core->payloadUnpackedBytes())) >> 20;
    const quint64 freeMB = getDiskFreeSpaceMB();
    // Both sides are rounded down, so equality has to fail: 300.9 MB needed and 300.2 MB free both
    // read 300. With 301 free the real space is certain to suffice.
    if (freeMB <= neededMB) {
        CommonFunctions::writeLog(QStringLiteral("INFO"),
                                  QStringLiteral("space invalid: %1 MB free, %2 MB needed").arg(freeMB).arg(neededMB));
        m_core->setEndReason(QStringLiteral("there is not enough space: %1 MB are free where it goes, %2 MB are needed")
                                 .arg(freeMB)
                                 .arg(neededMB));
        showAlert(tr("Notice"), tr("There is no enough space to install %1.").arg(QStringLiteral("Talvo Cast")), this);
        return false;
    }
    // Removes the reason left by an earlier failed check, as after a second, better folder.
    m_core->setEndReason(QString());
    return true;
}

// Blocks until the box is closed, so the caller's next step follows the user's answer.
void SetupMain::showAlert(const QString &title, const QString &text, QWidget *parent)
{
    CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("show alert ") + text);
    NoFrameMessageBox box(parent);
    box.setTitle(title);
    box.addButton(tr("OK"), SetupCore::AnswerYes);
    box.setText(text);
    box.exec();
}

// Each pair is a button's caption and the answer code that belongs to it; the result is what the
// box's exec returns.
int SetupMain::askUser(QWidget *parent, const QString &title, const QString &text,
                       const QList<QPair<QString, int>> &buttons)
{
    CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("ask user ") + text);
    NoFrameMessageBox box(parent);
    box.setTitle(title);
    for (const auto &button : buttons)
        box.addButton(button.first, button.second);
    box.setText(text);
    return box.exec();
}

// The core is told first. The close request still passes the close callback, which refuses it
// while a run is under way.
void SetupMain::cancelAndClose()
{
    m_core->cancelAndClose();
    close();
}

// Places the header inside a logo label, creating the label's layout on the first call and reusing
// it later. The stretch below keeps the header at the top edge. A header hidden beforehand stays
// hidden through the move.
void SetupMain::moveHeaderTo(QWidget *widget)
{
    auto *box = qobject_cast<QVBoxLayout *>(widget->layout());
    if (!box) {
        box = new QVBoxLayout(widget);
        box->addStretch(20);
        box->setContentsMargins(0, 0, 0, 0);
    }
    box->insertWidget(0, m_header);
}

void SetupMain::on_InstallBtn_clicked()
{
    CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("Install button clicked"));
    if (!checkPath())
        return;
    // Blocks a second click until the animation's action has run.
    m_guidePage->setEnabled(false);
    updateInstallProgressText();
    // The run starts from this action and not from the click, so the progress page is already in
    // view when the core begins.
    m_progressLogo->setFinishedAction([this] {
        // Runs once: the finish view sets its own action.
        m_progressLogo->setFinishedAction({});
        moveHeaderTo(m_progressLogo);
        m_guidePage->setEnabled(true);
        m_core->startInstall();
    });
    m_progressLogo->play(QLatin1String(kInstallLoop), 50, true);
    m_header->hide();
    m_stack->setCurrentIndex(1);
}

void SetupMain::on_ChangeFolderBtn_clicked()
{
    m_changeFolderBtn->setChecked(false);
    const QString folder = QFileDialog::getExistingDirectory(this, tr("select Folder"), windowFilePath(),
                                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (folder.isEmpty())
        return;
    setInstallPath(folder);
    // Install stays disabled after a refused folder until another choice passes. A cancelled
    // dialog returns above and changes nothing.
    m_installBtn->setEnabled(checkPath());
}

void SetupMain::on_StartButton_clicked()
{
    CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("Start button clicked"));
    startInstalledLauncher();
    close();
}

bool SetupMain::startInstalledLauncher()
{
    // The launcher starts with no arguments of an earlier step.
    const QString program = getInstallDir() + QStringLiteral("TALVOSetupLauncher");
    // Detached, so that the launcher outlives the installer, which closes right after. Its working
    // directory is the installation folder.
    const bool started = QProcess::startDetached(program, {}, getInstallDir());
    if (!started)
        CommonFunctions::writeLog(QStringLiteral("Error"), QStringLiteral("the launcher did not start: ") + program);
    return started;
}

void SetupMain::on_UninstallBtn_clicked()
{
    CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("uninstall button clicked"));
    m_header->hide();
    moveHeaderTo(m_uninstallLogo);
    // The buttons are hidden one by one as well as with their frame, because toFinishUninstall
    // shows the frame again and then only Finish may appear in it.
    m_uninstallBtn->hide();
    m_cancelUninstallBtn->hide();
    m_uninstallFrame->hide();
    m_uninstallProcessFrame->show();
    m_uninstallTxtFrame->show();
    m_uninstallLogo->setFinishedAction([this] {
        m_uninstallLogo->setFinishedAction({});
        m_core->startUninstall();
    });
    m_uninstallLogo->play(QLatin1String(kInstallLoop), 50, true);
}

void SetupMain::on_CancelUninstallMainBtn_clicked()
{
    CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("user cancel uninstall"));
    cancelAndClose();
}

void SetupMain::on_FinishedUninstallBtn_clicked()
{
    close();
}

void SetupMain::on_closeBtn_clicked()
{
    CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("close button clicked "));
    // Code 3 becomes 1 when the user closes the window with no run under way; any other code is
    // kept. During a run the code stays untouched and the close callback refuses the request.
    if (m_core->exitCode() == 3 && !m_core->isRunning())
        m_core->setExitCode(1);
    close();
}

// Reached from the finish signal with code 0. The bar stays visible until the closing animation
// reports its end, and then toStart replaces it.
void SetupMain::toFinishInstall()
{
    CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("Install to be finished"));
    m_progressLogo->setFinishedAction([this] {
        m_progressLogo->setFinishedAction({});
        updateInstallProgressText();
        toStart();
    });
    m_progressLogo->play(QLatin1String(kCompleteLoop), 50, true);
}

void SetupMain::toStart()
{
    CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("To start page"));
    // The Start button is offered for exit code 0 alone; otherwise the header's close button is
    // the way out.
    m_startFrame->setVisible(m_core->exitCode() == 0);
    m_installProcessFrame->hide();
    m_progressTxtFrame->hide();
}

void SetupMain::toFinishUninstall()
{
    CommonFunctions::writeLog(QStringLiteral("INFO"), QStringLiteral("to be finished uninstall"));
    m_uninstallLogo->setFinishedAction([this] {
        m_uninstallLogo->setFinishedAction({});
        m_uninstallProcessFrame->hide();
        m_cancelUninstallBtn->hide();
        m_uninstallTxtFrame->hide();
        // Uninstall and Cancel were hidden on the click, so the frame returns with Finish as its
        // one visible button.
        m_uninstallFrame->show();
        m_finishedUninstallBtn->show();
    });
    m_uninstallLogo->play(QLatin1String(kCompleteLoop), 50, true);
}

// The text goes into the markup unescaped; the callers pass a bare percentage such as "42%".
QString SetupMain::highlightText(const QString &text)
{
    return QStringLiteral("<span style=\"color:#effc35 \" > %1 </span>").arg(text);
}

void SetupMain::updateInstallProgressText()
{
    // Multiplies before dividing, as integer division would otherwise give 0 until the end: 37 of
    // 120 is 3700 / 120, shown as 30%.
    const int percent = m_installBar->maximum() > 0 ? m_installBar->value() * 100 / m_installBar->maximum() : 0;
    m_installText->setText(highlightText(QStringLiteral("%1%").arg(percent)));
}

// The same calculation for the uninstall page, which has its own bar and label.
void SetupMain::updateUninstallProgressText()
{
    const int percent = m_uninstallBar->maximum() > 0 ? m_uninstallBar->value() * 100 / m_uninstallBar->maximum() : 0;
    m_uninstallText->setText(highlightText(QStringLiteral("%1%").arg(percent)));
}
