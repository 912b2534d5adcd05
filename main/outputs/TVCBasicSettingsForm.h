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
class QRadioButton;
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
    QWidget *scrollAreaWidgetContents_3 = nullptr;
    QComboBox *outputMode = nullptr;
    QWidget *simpleOutputModeContainer = nullptr;
    QWidget *advOutputModeContainer = nullptr;
    // simple mode
    QGroupBox *simpleStreamingGroupBox = nullptr;
    QGroupBox *simpleRecordingGroupBox = nullptr;
    QGroupBox *replayBufferGroupBox = nullptr;
    QSpinBox *simpleOutputVBitrate = nullptr;
    QComboBox *simpleOutStrEncoder = nullptr;
    QComboBox *simpleOutputABitrate = nullptr;
    QCheckBox *simpleImmersiveAudioStreaming = nullptr;
    QCheckBox *simpleOutAdvanced = nullptr;
    QWidget *widget_9 = nullptr;
    QCheckBox *simpleOutEnforce = nullptr;
    QComboBox *simpleOutPreset = nullptr;
    QLineEdit *simpleOutCustom = nullptr;
    QLineEdit *simpleOutputPath = nullptr;
    QPushButton *simpleOutputBrowse = nullptr;
    QCheckBox *simpleNoSpace = nullptr;
    QComboBox *simpleOutRecQuality = nullptr;
    QLabel *simpleOutRecFormatLabel = nullptr;
    QComboBox *simpleOutRecFormat = nullptr;
    QLabel *simpleOutRecEncoderLabel = nullptr;
    QComboBox *simpleOutRecEncoder = nullptr;
    QLineEdit *simpleOutMuxCustom = nullptr;
    QCheckBox *simpleReplayBuf = nullptr;
    QSpinBox *simpleRBSecMax = nullptr;
    QLabel *simpleRBMegsMaxLabel = nullptr;
    QSpinBox *simpleRBMegsMax = nullptr;
    QLabel *simpleRBEstimate = nullptr;
    QLabel *replayBufferHotkeyMessage1 = nullptr;
    // advanced mode: tab buttons and tabs
    QWidget *outputSettingsAdvTabs = nullptr;
    QPushButton *outputSettingsAdvStreamTabBtn = nullptr;
    QPushButton *outputSettingsAdvRecordTabBtn = nullptr;
    QPushButton *outputSettingsAdvAudioTabBtn = nullptr;
    QPushButton *outputSettingsAdvReplayBufTabBtn = nullptr;
    QWidget *outputSettingsAdvStreamTab = nullptr;
    QWidget *outputSettingsAdvRecordTab = nullptr;
    QWidget *outputSettingsAdvAudioTab = nullptr;
    QWidget *outputSettingsAdvReplayBufTab = nullptr;
    // streaming
    QWidget *advOutputStreamTab = nullptr;
    QComboBox *advOutEncoder = nullptr;
    QCheckBox *advOutApplyService = nullptr;
    QWidget *widget_14 = nullptr;
    QCheckBox *advOutUseRescale = nullptr;
    QComboBox *advOutRescale = nullptr;
    QWidget *advOutTrackGroup = nullptr;
    QRadioButton *advOutTrack[6] = {};
    QCheckBox *immersiveAudioStreaming = nullptr;
    // recording
    QComboBox *advOutRecType = nullptr;
    QWidget *advOutRecStandard = nullptr;
    QFormLayout *formLayout_16 = nullptr;
    QLineEdit *advOutRecPath = nullptr;
    QPushButton *advOutRecPathBrowse = nullptr;
    QCheckBox *advOutNoSpace = nullptr;
    QComboBox *advOutRecFormat = nullptr;
    QComboBox *advOutRecEncoder = nullptr;
    QWidget *advOutRecUseRescaleContainer = nullptr;
    QCheckBox *advOutRecUseRescale = nullptr;
    QWidget *advOutRecRescaleContainer = nullptr;
    QComboBox *advOutRecRescale = nullptr;
    QLineEdit *advOutMuxCustom = nullptr;
    QStackedWidget *advRecTrackWidget = nullptr;
    QWidget *recTracks = nullptr;
    QWidget *flvTracks = nullptr;
    QCheckBox *advOutRecTrack[6] = {};
    QRadioButton *flvTrack[6] = {};
    // custom FFmpeg recording
    QWidget *advOutRecFFmpeg = nullptr;
    QComboBox *advOutFFType = nullptr;
    QLineEdit *advOutFFRecPath = nullptr;
    QPushButton *advOutFFPathBrowse = nullptr;
    QCheckBox *advOutFFNoSpace = nullptr;
    QLineEdit *advOutFFURL = nullptr;
    QComboBox *advOutFFFormat = nullptr;
    QLabel *advOutFFFormatDesc = nullptr;
    QLineEdit *advOutFFMCfg = nullptr;
    QSpinBox *advOutFFVBitrate = nullptr;
    QSpinBox *advOutFFVGOPSize = nullptr;
    QCheckBox *advOutFFUseRescale = nullptr;
    QComboBox *advOutFFRescale = nullptr;
    QCheckBox *advOutFFIgnoreCompat = nullptr;
    QComboBox *advOutFFVEncoder = nullptr;
    QLineEdit *advOutFFVCfg = nullptr;
    QSpinBox *advOutFFABitrate = nullptr;
    QComboBox *advOutFFAEncoder = nullptr;
    QLineEdit *advOutFFACfg = nullptr;
    QCheckBox *advOutFFTrack[6] = {};
    // audio tracks
    QWidget *advOutNumberedTracks = nullptr;
    QWidget *advOutImmersiveTracks = nullptr;
    QComboBox *advOutTrackBitrate[6] = {};
    QLineEdit *advOutTrackName[6] = {};
    QComboBox *advOutTrackStereoBitrate = nullptr;
    QComboBox *advOutTrackImmersiveBitrate = nullptr;
    QLineEdit *advOutTrackStereoName = nullptr;
    QLineEdit *advOutTrackImmersiveName = nullptr;
    // replay buffer
    QWidget *advOutputReplayTab = nullptr;
    QCheckBox *advReplayBuf = nullptr;
    QGroupBox *advReplayBufferGroupBox = nullptr;
    QSpinBox *advRBSecMax = nullptr;
    QLabel *advRBMegsMaxLabel = nullptr;
    QSpinBox *advRBMegsMax = nullptr;
    QLabel *advRBEstimate = nullptr;
    QLabel *replayBufferHotkeyMessage2 = nullptr;
    // ---- end output

    // ---- audio and video pages (TVCBasicSettingsForm_AudioVideo.cpp)
    void setupAudioVideoWidgets();
    // ---- end audio and video
};
