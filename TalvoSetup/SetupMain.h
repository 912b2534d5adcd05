/*
 * Declares the window that stands between the user and the core. Its owner passes the translators
 * first and then calls setMode, which picks the language and opens the matching page. From there
 * the slots carry the run forward, driven by buttons, by the core's signals and by the animations'
 * finished actions. The exit code is kept in the core and read through the window.
 */
#pragma once
// The installer's window: the guide page with the folder, the progress page, the uninstall page
// and its questions, over the steps of SetupCore.

#include "SetupLanguages.h"
#include "TVCDialogView.h"

#include <QPointer>

class AnimationLabel;
class ComplexComboboxFrame;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTranslator;
class SetupCore;

class SetupMain : public TVCDialogView {
    Q_OBJECT
public:
    explicit SetupMain(QWidget *parent = nullptr);
    ~SetupMain() override;

    // The window stays the owner: the core is its child and goes with it.
    SetupCore *core() const { return m_core; }
    void setMode(int mode);
    int exitCode() const;

    void setInstallPath(const QString &path);
    QString getInstallDir() const;
    bool checkPath();
    quint64 getDiskFreeSpaceMB() const;

    void showAlert(const QString &title, const QString &text, QWidget *parent);
    int askUser(QWidget *parent, const QString &title, const QString &text,
                const QList<QPair<QString, int>> &buttons);
    void cancelAndClose();
    // The installed product's launcher, started on its own (the Start button, a failed update).
    bool startInstalledLauncher();

    // The translations to choose from, before setMode.
    void setTranslators(const SetupLanguages::TranslatorMap &translators);
    QString currentLanguage() const;
    void selectInitialLanguage();
    void updateTitle();
    // A window whose centre left its screen comes back to the screen's centre.
    void keepOnScreen();

public slots:
    // Connected by hand in buildForm. Their names also fit Qt's automatic connection by object
    // name, so calling connectSlotsByName too would run each of them twice per click.
    void on_InstallBtn_clicked();
    void on_ChangeFolderBtn_clicked();
    void on_StartButton_clicked();
    void on_UninstallBtn_clicked();
    void on_CancelUninstallMainBtn_clicked();
    void on_FinishedUninstallBtn_clicked();
    void on_closeBtn_clicked();
    void toFinishInstall();
    void toFinishUninstall();
    void toStart();
    void updateInstallProgressText();
    void updateUninstallProgressText();
    void onLangClicked();
    void onSelectLang(const QString &txt);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void buildForm();
    void retranslateUi();
    void initInstallPage();
    void initUninstallPage();
    void moveHeaderTo(QWidget *widget);
    static QString highlightText(const QString &text);

    SetupCore *m_core = nullptr;
    // Cleaned and without a trailing slash; getInstallDir adds one.
    QString m_installPath;
    QFrame *m_header = nullptr;
    QPushButton *m_closeBtn = nullptr;
    QStackedWidget *m_stack = nullptr;
    // Kept as a member because it is disabled between the click on Install and the start of the
    // run.
    QWidget *m_guidePage = nullptr;
    ComplexComboboxFrame *m_languageBox = nullptr;
    QLabel *m_folderTipLabel = nullptr;
    QPushButton *m_installBtn = nullptr;
    QLabel *m_folderLabel = nullptr;
    QRadioButton *m_changeFolderBtn = nullptr;
    AnimationLabel *m_progressLogo = nullptr;
    QFrame *m_progressTxtFrame = nullptr;
    QLabel *m_installText = nullptr;
    QFrame *m_installProcessFrame = nullptr;
    QProgressBar *m_installBar = nullptr;
    QFrame *m_startFrame = nullptr;
    QPushButton *m_startButton = nullptr;
    AnimationLabel *m_uninstallLogo = nullptr;
    QFrame *m_uninstallFrame = nullptr;
    QPushButton *m_uninstallBtn = nullptr;
    QPushButton *m_cancelUninstallBtn = nullptr;
    QPushButton *m_finishedUninstallBtn = nullptr;
    QFrame *m_uninstallTxtFrame = nullptr;
    QLabel *m_uninstallText = nullptr;
    QFrame *m_uninstallProcessFrame = nullptr;
    QProgressBar *m_uninstallBar = nullptr;

    SetupLanguages::TranslatorMap m_translators;
    // The translator now installed in the application; null until a choice succeeds.
    QSharedPointer<QTranslator> m_installedTranslator;
    // A key of m_translators, used to tick the menu entry; empty until a choice succeeds.
    QString m_currentLanguage;
    // Filled by initInstallPage before the texts of an update are built.
    QString m_installedVersion;
    bool m_dragging = false;
    // Meaningful while m_dragging is true, in window coordinates.
    QPoint m_pressPos;
};
