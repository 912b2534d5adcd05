/*
 * Gives the settings code typed access to the dialog's widgets through plain pointers that are
 * null until setupUi has run. setupUi builds the frame and pages, then calls the setup functions
 * block by block, and each block's members are valid only after its own function has run. The
 * pointers own nothing: the widgets belong to the content widget passed in and die with it. A
 * block is grouped by the function that builds it, not by page, so one page can hold controls from
 * several blocks.
 */
#pragma once
// The settings dialog's form: the page list, the stacked pages and the buttons, each with its
// object name. Every page share builds its own controls into the pages (setup*Widgets) and
// declares them in its own block; code that reaches a control another block declares finds it
// by object name (find), never through a second declaration.

#include <QString>
#include <QWidget>

// Pointers need only these declarations. A caller of find must include the header of the type it
// asks for, because findChild reads that type's meta object.
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QFormLayout;
class QRadioButton;
class QSpinBox;
class QFrame;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// Has no destructor, since Qt's parent links delete the widgets. Once the content widget is gone,
// root and the other pointers dangle, so the form must not be used after it.
class Ui_TVCBasicSettings {
public:
    // Call once, before any member is used. Qt refuses a second top-level layout on a widget that
    // already has one, so a repeated call would not lay out its new widgets.
    void setupUi(QWidget *content);

    // The control named name under the form's root, or none.
    template<typename T>
    T *find(const char *name) const
    {
        // Searches all descendants of root, but not root itself. Name and type must both match, so
        // a wrong type gives null just like a missing name. With duplicate names only one match is
        // returned, so keep names unique.
        return root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }

    // ---- frame (TVCBasicSettingsForm.cpp)
    QWidget *root = nullptr;
    // Holds six rows whose numbers are used directly as page indexes in settingsPages. A new row
    // needs its page at the same position.
    QListWidget *listWidget = nullptr;
    // Holds eight pages. The stream and advanced pages have no row, so they can only be shown by
    // setting the current page here directly.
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
    // A top-aligned column: groups keep their own height and collect at the top, while the
    // surrounding scroll area handles overflow.
    QVBoxLayout *outputPageLayout = nullptr;
    QVBoxLayout *audioPageLayout = nullptr;
    QVBoxLayout *viewPageLayout = nullptr;
    QVBoxLayout *sourcePageLayout = nullptr;
    QVBoxLayout *hotkeyPageLayout = nullptr;
    QVBoxLayout *streamPageLayout = nullptr;
    QVBoxLayout *advancedPageLayout = nullptr;
    // Stays hidden until code shows it; adding a label to its layout is not enough.
    QFrame *alertMessageFrame = nullptr;
    QVBoxLayout *alertMessageFrameLayout = nullptr;
    QVBoxLayout *alertMessageLayout = nullptr;
    QPushButton *resetButton = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    // Called first of the four setup functions that setupUi runs.
    void setupFrameWidgets();
    // ---- end frame

    // ---- general, advanced and hotkey pages (TVCBasicSettingsForm_General.cpp)
    void setupGeneralWidgets();
    // general page
    QGroupBox *groupBox_20 = nullptr;
    QWidget *accountView = nullptr;
    QGroupBox *groupBox_21 = nullptr;
    QComboBox *language = nullptr;
    QGroupBox *groupBox_15 = nullptr;
    // The dialog's slot follows activated, which Qt emits only when the user picks an entry, so
    // selecting the stored theme from code does not trigger it.
    QComboBox *theme = nullptr;
    QCheckBox *openStatsOnStartup = nullptr;
    QCheckBox *enableAutoUpdates = nullptr;
    QGroupBox *groupBox_19 = nullptr;
    QCheckBox *watermarkCheckBox = nullptr;
    QLabel *label_watermarkTips = nullptr;
    // output page
    QGroupBox *groupBox_6 = nullptr;
    // This control and those after it sit on the output page, yet setupGeneralWidgets creates
    // them, so they exist before setupOutputWidgets runs.
    QCheckBox *recordWhenStreaming = nullptr;
    QCheckBox *replayWhileStreaming = nullptr;
    QCheckBox *keepReplayStreamStops = nullptr;
    // The dialog's slot follows textEdited, which reports typing but not setText, so loading a
    // stored value does not trigger it.
    QLineEdit *filenameFormatting = nullptr;
    QCheckBox *overwriteIfExists = nullptr;
    QLineEdit *simpleRBPrefix = nullptr;
    QLineEdit *simpleRBSuffix = nullptr;
    QCheckBox *autoRemux = nullptr;
    QGroupBox *groupBox_5 = nullptr;
    QCheckBox *streamDelayEnable = nullptr;
    QLabel *label_56 = nullptr;
    QSpinBox *streamDelaySec = nullptr;
    QLabel *streamDelayInfo = nullptr;
    QCheckBox *streamDelayPreserve = nullptr;
    QGroupBox *groupBox_7 = nullptr;
    QCheckBox *reconnectEnable = nullptr;
    QSpinBox *reconnectRetryDelay = nullptr;
    QSpinBox *reconnectMaxRetries = nullptr;
    QGroupBox *advNetworkGroupBox = nullptr;
    QComboBox *bindToIP = nullptr;
    QCheckBox *dynBitrate = nullptr;
    QCheckBox *enableNewSocketLoop = nullptr;
    QCheckBox *enableLowLatencyMode = nullptr;
    // view page
    QGroupBox *groupBox_14 = nullptr;
    QCheckBox *hideProjectorCursor = nullptr;
    QCheckBox *projectorAlwaysOnTop = nullptr;
    QCheckBox *saveProjectors = nullptr;
    QGroupBox *groupBox_18 = nullptr;
    QCheckBox *overflowHide = nullptr;
    QCheckBox *overflowAlwaysVisible = nullptr;
    QCheckBox *overflowSelectionHide = nullptr;
    QGroupBox *groupBox_11 = nullptr;
    QCheckBox *doubleClickSwitch = nullptr;
    QCheckBox *studioPortraitLayout = nullptr;
    QCheckBox *prevProgLabelToggle = nullptr;
    QGroupBox *groupBoxMultiview = nullptr;
    QCheckBox *multiviewMouseSwitch = nullptr;
    QCheckBox *multiviewDrawNames = nullptr;
    QCheckBox *multiviewDrawAreas = nullptr;
    QComboBox *multiviewLayout = nullptr;
    QGroupBox *groupBox_8 = nullptr;
    // The dialog's slot for this box, OnSceneDisplayMethodIndexChanged, lacks the on_ prefix that
    // Qt's connect-by-name looks for, so it needs an explicit connection.
    QComboBox *sceneDisplayComboBox = nullptr;
    QLabel *sceneDisplayTipsLabel = nullptr;
    QGroupBox *advancedVideoContainer = nullptr;
    QComboBox *renderer = nullptr;
    // The dialog's slot follows currentIndexChanged, which also fires when code fills the list or
    // selects an entry, not only on a user's choice.
    QComboBox *colorFormat = nullptr;
    QComboBox *colorSpace = nullptr;
    QComboBox *colorRange = nullptr;
    // source page
    QGroupBox *groupBox_10 = nullptr;
    QCheckBox *snappingEnabled = nullptr;
    QLabel *label_9 = nullptr;
    // A QDoubleSpinBox is not a QSpinBox, so the dialog's SaveSpinBox cannot take this control and
    // its value needs a different write.
    QDoubleSpinBox *snapDistance = nullptr;
    QCheckBox *screenSnapping = nullptr;
    QCheckBox *sourceSnapping = nullptr;
    QCheckBox *centerSnapping = nullptr;
    QGroupBox *sourcesGroup = nullptr;
    QCheckBox *browserHWAccel = nullptr;
    // audio page
    QGroupBox *audioAdvGroupBox = nullptr;
    QComboBox *monitoringDevice = nullptr;
    QCheckBox *disableAudioDucking = nullptr;
    // hotkey page
    QScrollArea *hotkeyScrollArea = nullptr;
    QLabel *hotkeyFocusTypeLabel = nullptr;
    QComboBox *hotkeyFocusType = nullptr;
    // advanced page (no row in the page list)
    QGroupBox *advancedGeneralGroupBox = nullptr;
    QComboBox *processPriority = nullptr;
    QGroupBox *groupBox_16 = nullptr;
    QCheckBox *warnBeforeStreamStart = nullptr;
    QCheckBox *warnBeforeStreamStop = nullptr;
    QCheckBox *warnBeforeRecordStop = nullptr;
    QCheckBox *keepRecordStreamStops = nullptr;
    QGroupBox *groupBox_17 = nullptr;
    // ---- end general

    // ---- output pages (TVCBasicSettingsForm_Output.cpp)
    void setupOutputWidgets();
    QWidget *scrollAreaWidgetContents_3 = nullptr;
    QComboBox *outputMode = nullptr;
    // The simple and advanced modes have separate controls for similar settings, so a change to
    // one mode's control does not carry over to the other.
    QWidget *simpleOutputModeContainer = nullptr;
    QWidget *advOutputModeContainer = nullptr;
    // simple mode
    QGroupBox *simpleStreamingGroupBox = nullptr;
    QGroupBox *simpleRecordingGroupBox = nullptr;
    QGroupBox *replayBufferGroupBox = nullptr;
    QSpinBox *simpleOutputVBitrate = nullptr;
    QComboBox *simpleOutStrEncoder = nullptr;
    // The dialog can refill the bit-rate lists and keeps the current text when it does. Identify a
    // choice by its text, as its index may shift.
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
    // The simple mode's hotkey note; replayBufferHotkeyMessage2 is the advanced mode's. A changed
    // hotkey has to reach both.
    QLabel *replayBufferHotkeyMessage1 = nullptr;
    // advanced mode: tab buttons and tabs
    QWidget *outputSettingsAdvTabs = nullptr;
    // The four buttons and the four tabs below are declared in the same order. The dialog's
    // ShowAdvOutputTab takes a button and a tab separately, so the caller must pass a matching
    // pair.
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
    // The chosen encoder's own settings are not form members: the dialog keeps their view in
    // streamEncoderProps, and the recording encoder's in recordEncoderProps.
    QComboBox *advOutEncoder = nullptr;
    QCheckBox *advOutApplyService = nullptr;
    QWidget *widget_14 = nullptr;
    QCheckBox *advOutUseRescale = nullptr;
    QComboBox *advOutRescale = nullptr;
    QWidget *advOutTrackGroup = nullptr;
    // Radio buttons, so one track is chosen for streaming. Valid indexes are 0 to 5, and the empty
    // braces make all six pointers null until setup.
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
    // The rescale controls have containers of their own, so a whole row can be hidden at once.
    QWidget *advOutRecUseRescaleContainer = nullptr;
    QCheckBox *advOutRecUseRescale = nullptr;
    QWidget *advOutRecRescaleContainer = nullptr;
    QComboBox *advOutRecRescale = nullptr;
    QLineEdit *advOutMuxCustom = nullptr;
    // Goes with two track pickers: recTracks for check boxes, where several tracks can be on, and
    // flvTracks for radio buttons, where one can.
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
    // The dialog fills the codec lists from a muxer, so the entries of advOutFFVEncoder and
    // advOutFFAEncoder depend on this choice. Select the format before restoring an encoder.
    QComboBox *advOutFFFormat = nullptr;
    QLabel *advOutFFFormatDesc = nullptr;
    QLineEdit *advOutFFMCfg = nullptr;
    QSpinBox *advOutFFVBitrate = nullptr;
    QSpinBox *advOutFFVGOPSize = nullptr;
    QCheckBox *advOutFFUseRescale = nullptr;
    QComboBox *advOutFFRescale = nullptr;
    QCheckBox *advOutFFIgnoreCompat = nullptr;
    // SetFFmpegCodecControlsEnabled has a separate flag for the encoder list, so the list can stay
    // usable while the other codec fields are off.
    QComboBox *advOutFFVEncoder = nullptr;
    QLineEdit *advOutFFVCfg = nullptr;
    QSpinBox *advOutFFABitrate = nullptr;
    QComboBox *advOutFFAEncoder = nullptr;
    QLineEdit *advOutFFACfg = nullptr;
    QCheckBox *advOutFFTrack[6] = {};
    // audio tracks
    QWidget *advOutNumberedTracks = nullptr;
    // Counterpart of advOutNumberedTracks: the numbered layout has six bit rates and names, this
    // one a stereo and an immersive pair.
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
    // Not called by setupUi itself, unlike the four setup functions of the other blocks.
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
    // Rows for audio sources are added at run time and have no members here; the dialog tracks
    // their controls in its AudioSourceRow entries.
    QFormLayout *audioSourceLayout = nullptr;
    QLabel *label_67 = nullptr;
    // view page
    QGroupBox *groupBoxViewResolution = nullptr;
    // The dialog reacts to each edit of the text, so a reader can meet a half-typed resolution and
    // must check it before use.
    QComboBox *baseResolution = nullptr;
    QComboBox *outputResolution = nullptr;
    // output page
    QGroupBox *groupBoxOutputResolutionFps = nullptr;
    // Output-page twin of outputResolution on the view page. The dialog has an edit slot for each,
    // so code that sets one must consider the other.
    QComboBox *outputResolution_2 = nullptr;
    QComboBox *downscaleFilter = nullptr;
    QComboBox *fpsType = nullptr;
    QComboBox *fpsCommon = nullptr;
    QSpinBox *fpsInteger = nullptr;
    QWidget *fpsDenNumWidget = nullptr;
    // Opens the resolution guide.
    QPushButton *ToResolutionBtn = nullptr;
    // Together with fpsDenominator this expresses rates a whole number cannot: 30000 over 1001
    // gives about 29.97 frames per second. A denominator of zero is no valid rate.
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
    // Separates the two ways to give a server: the server list on servicePage and the typed
    // customServer on customPage. Read the one that fits the chosen service.
    QStackedWidget *serverStackedWidget = nullptr;
    QWidget *servicePage = nullptr;
    QComboBox *server = nullptr;
    QWidget *customPage = nullptr;
    QLineEdit *customServer = nullptr;
    QLabel *streamKeyLabel = nullptr;
    QWidget *streamKeyWidget = nullptr;
    QLineEdit *key = nullptr;
    // A button, not a method: the form is no QWidget, so this name hides nothing.
    QPushButton *show = nullptr;
    QPushButton *getStreamKeyButton = nullptr;
    // The dialog's on_connectAccount_clicked matches only the button named connectAccount, so this
    // second one needs its own connection.
    QPushButton *connectAccount2 = nullptr;
    QPushButton *disconnectAccount = nullptr;
    QCheckBox *bandwidthTestEnable = nullptr;
    // The dialog's slot follows toggled, which fires on any change of state, including one made by
    // code while loading.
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
