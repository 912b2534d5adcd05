#pragma once
// The library's style-sheet service: theme sheets from the resources rewritten for a DPI factor
// and cached, literal sheets rewritten the same way, and parent-change reports of watched widgets.

#include "libdpiscale_global.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QReadWriteLock>
#include <QString>

#include <map>
#include <utility>

class QEvent;
class QWidget;

class LIBDPISCALE_API TVCThemeManager : public QObject {
    Q_OBJECT

public:
    // Each key text names the sheet ":/css/" + key + ".css". Inside this class the names below
    // hide the Qt classes of the same names.
    enum CssIndex {
        Common = 0,
        CommonDialog = 1,
        TVCDialogView = 2,
        TVCAlertView = 3,
        QGroupBox = 4,
        QCheckBox = 5,
        QLineEdit = 6,
        QMenu = 7,
        QPlainTextEdit = 8,
        QPushButton = 9,
        QRadioButton = 10,
        QScrollBar = 11,
        QSlider = 12,
        QSpinBox = 13,
        QTableView = 14,
        QTabWidget = 15,
        QTextEdit = 16,
        QToolButton = 17,
        QToolTip = 18,
        QComboBox = 19,
        QFontDialog = 20,
        QColorDialog = 21,
        TVCColorDialogView = 22,
        TVCFontDialogView = 23,
        // The channel windows' sheets, in the dark theme.
        SourceTree = 56,
        SourceTreeItem = 58,
        ChannelsAddWin = 62,
        ChannelsSettingsWidget = 63,
        TVCRtmpChannelView = 67,
        // ---- the chat window, its font popup, the live-end summary, its notice and the
        // share card.
        TVCChatDialog = 36,
        TVCLiveEndDialog = 41,
        ShareSourceItem = 70,
        TVCEndTipView = 120,
        TVCChatFontZoomFrame = 123,
        // The live-info dialogs' base and the widgets they share.
        TVCLiveInfoBase = 42,
        TVCLiveInfoTwitch = 43,
        TVCLiveInfoCirklo = 71,
        TVCLiveInfoKeltoTV = 72,
        TVCLiveInfoZorbi = 73,
        TVCLiveInfoYoutube = 75,
        TVCLiveInfoAfreecaTV = 76,
        TVCLiveInfoFacebook = 77,
        TVCLoadingCombox = 78,
        TVCLoadingComboxMenu = 79,
        TVCScheduleCombox = 82,
        TVCScheLiveNotice = 83,
        TVCSelectImageButton = 84,
        TVCTakeCameraSnapshot = 85,
        // What the snapshot dialog shares with the beauty panel's photo dialog.
        CameraPreview = 140,
        TVCCropImage = 86,
        // The settings dialog.
        TVCBasicSettings = 106,
        // The update view.
        TVCUpdateView = 46,
        // The phone connection help.
        TVCUSBWiFiHelpView = 87,
        // The shopping-live notes and terms-of-use dialogs.
        TVCKeltoShoppingNotice = 50,
        TVCKeltoShoppingUseTerm = 51,
        // The shopping-live consent dialogs, date pickers and live-info dialog.
        TVCShoppingRhythmicity = 52,
        TVCShoppingHostChannel = 53,
        TVCShoppingCalenderWidget = 80,
        TVCShoppingComboxMenu = 81,
        TVCLiveInfoKeltoShoppingLIVE = 111,
        // The shopping-live sign-in dialog of its login plug-in.
        TVCLoginDlg = 121,
        // The Giphy sticker panel, its lists and search popup.
        TVCGipyStickerView = 124,
        // The laboratory, its install box and the remote chat's window.
        TVCLaboratory = 125,
        TVCLaboratoryInstallView = 126,
        TVCRemoteChat = 127,
        // The launch wizard, the guide tips and the resolution guide page.
        TVCLaunchWizardView = 128,
        TVCGuideTipsframe = 129,
        ResolutionGuidePage = 130,
        CustomIndex = 10000,
    };
    Q_ENUM(CssIndex)

    static TVCThemeManager *instance();

    QString loadCss(double dpi, const QByteArray &name);
    QString loadCss(double dpi, const QList<QByteArray> &names);
    QString preprocessCss(double dpi, const QByteArray &css) const;
    QString preprocessCss(double dpi, const QString &css) const;

    bool findCachedCss(QString &css, double dpi, const QByteArray &name) const;
    void addCachedCss(double dpi, const QByteArray &name, const QString &css);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void parentChange(QWidget *widget);

private:
    TVCThemeManager();
    ~TVCThemeManager() override;

    // (sheet name, dpi as 96ths)
    using CacheKey = std::pair<QByteArray, int>;

    mutable QReadWriteLock m_lock;
    std::map<CacheKey, QString> m_cache;
};
