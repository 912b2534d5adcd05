#pragma once
// The settings dialog's form: the page list, the stacked pages and the buttons, each with its
// object name. Every page share builds its own controls into the pages (setup*Widgets) and
// declares them in its own block; code that reaches a control another block declares finds it
// by object name (find), never through a second declaration.

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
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
    void setupStreamWidgets();
    // audio page
    QGroupBox *audioGeneralGroupBox = nullptr;
    QComboBox *sampleRate = nullptr;
    QComboBox *channelSetup = nullptr;
    QComboBox *meterDecayRate = nullptr;
    QComboBox *peakMeterType = nullptr;
    QGroupBox *audioDevicesGroupBox = nullptr;
    QComboBox *desktopAudioDevice1 = nullptr;
    QComboBox *desktopAudioDevice2 = nullptr;
    QComboBox *auxAudioDevice1 = nullptr;
    QComboBox *auxAudioDevice2 = nullptr;
    QComboBox *auxAudioDevice3 = nullptr;
    QComboBox *auxAudioDevice4 = nullptr;
    QGroupBox *audioHotkeysGroupBox = nullptr;
    QFormLayout *audioSourceLayout = nullptr;
    QLabel *label_67 = nullptr;
    // view page
    QGroupBox *groupBoxViewResolution = nullptr;
    QComboBox *baseResolution = nullptr;
    QComboBox *outputResolution = nullptr;
    // output page
    QGroupBox *groupBoxOutputResolutionFps = nullptr;
    QComboBox *outputResolution_2 = nullptr;
    QComboBox *downscaleFilter = nullptr;
    QComboBox *fpsType = nullptr;
    QComboBox *fpsCommon = nullptr;
    QSpinBox *fpsInteger = nullptr;
    QWidget *fpsDenNumWidget = nullptr;
    QSpinBox *fpsNumerator = nullptr;
    QSpinBox *fpsDenominator = nullptr;
    // stream page
    QVBoxLayout *topStreamLayout = nullptr;
    QComboBox *service = nullptr;
    QStackedWidget *streamStackWidget = nullptr;
    QWidget *loginPage = nullptr;
    QVBoxLayout *loginPageLayout = nullptr;
    QPushButton *connectAccount = nullptr;
    QPushButton *useStreamKey = nullptr;
    QWidget *streamKeyPage = nullptr;
    QFormLayout *streamkeyPageLayout = nullptr;
    QLabel *serverLabel = nullptr;
    QStackedWidget *serverStackedWidget = nullptr;
    QWidget *servicePage = nullptr;
    QComboBox *server = nullptr;
    QWidget *customPage = nullptr;
    QLineEdit *customServer = nullptr;
    QLabel *streamKeyLabel = nullptr;
    QWidget *streamKeyWidget = nullptr;
    QLineEdit *key = nullptr;
    QPushButton *show = nullptr;
    QPushButton *getStreamKeyButton = nullptr;
    QPushButton *connectAccount2 = nullptr;
    QPushButton *disconnectAccount = nullptr;
    QCheckBox *bandwidthTestEnable = nullptr;
    QCheckBox *useAuth = nullptr;
    QLabel *authUsernameLabel = nullptr;
    QLineEdit *authUsername = nullptr;
    QLabel *authPwLabel = nullptr;
    QWidget *authPwWidget = nullptr;
    QLineEdit *authPw = nullptr;
    QPushButton *authPwShow = nullptr;
    QLabel *twitchAddonLabel = nullptr;
    QComboBox *twitchAddonDropdown = nullptr;
    // ---- end audio and video
};
