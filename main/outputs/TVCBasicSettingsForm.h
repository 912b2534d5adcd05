#pragma once
// The settings dialog's form: the page list, the stacked pages and the buttons, each with its
// object name. Every page share builds its own controls into the pages (setup*Widgets) and
// declares them in its own block; code that reaches a control another block declares finds it
// by object name (find), never through a second declaration.

#include <QString>
#include <QWidget>

class QDialogButtonBox;
class QFrame;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

class Ui_TVCBasicSettings {
public:
    void setupUi(QWidget *content);

    // The control named name under the form's root, or none.
    template<typename T>
    T *find(const char *name) const
    {
        return root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }

    // ---- frame (TVCBasicSettingsForm.cpp)
    QWidget *root = nullptr;
    QListWidget *listWidget = nullptr;
    QStackedWidget *settingsPages = nullptr;
    QWidget *generalPage = nullptr;
    QWidget *outputPage = nullptr;
    QWidget *audioPage = nullptr;
    QWidget *viewPage = nullptr;
    QWidget *sourcePage = nullptr;
    QWidget *hotkeyPage = nullptr;
    QWidget *streamPage = nullptr;
    QWidget *advancedPage = nullptr;
    // Each page's column of groups; the page shares append theirs.
    QVBoxLayout *generalPageLayout = nullptr;
    QVBoxLayout *outputPageLayout = nullptr;
    QVBoxLayout *audioPageLayout = nullptr;
    QVBoxLayout *viewPageLayout = nullptr;
    QVBoxLayout *sourcePageLayout = nullptr;
    QVBoxLayout *hotkeyPageLayout = nullptr;
    QVBoxLayout *streamPageLayout = nullptr;
    QVBoxLayout *advancedPageLayout = nullptr;
    QFrame *alertMessageFrame = nullptr;
    QVBoxLayout *alertMessageFrameLayout = nullptr;
    QVBoxLayout *alertMessageLayout = nullptr;
    QPushButton *resetButton = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    void setupFrameWidgets();
    // ---- end frame

    // ---- general, advanced and hotkey pages (TVCBasicSettingsForm_General.cpp)
    void setupGeneralWidgets();
    // ---- end general

    // ---- output pages (TVCBasicSettingsForm_Output.cpp)
    void setupOutputWidgets();
    // ---- end output

    // ---- audio and video pages (TVCBasicSettingsForm_AudioVideo.cpp)
    void setupAudioVideoWidgets();
    // ---- end audio and video
};
