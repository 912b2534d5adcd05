#pragma once
// The resolution guide: each platform's preferred resolution, applied into the current profile
// after the user confirms, and the notices that say why a resolution cannot or should not be used.
// At most one page is open at a time.

#include "ResolutionTipInfo.h"

#include <QFrame>
#include <QPointer>
#include <QVariantList>

#include <cstdint>
#include <functional>

class QSpacerItem;
class QVBoxLayout;

// A chosen resolution; bitrate 0 or less keeps the profile's video bit rate.
struct ResolutionInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    int fps = 0;
    int bitrate = 0;

    // Width, height and frame rate all positive: only such a record is ever written.
    bool isValid() const { return width > 0 && height > 0 && fps > 0; }
    // The video settings (with the base size when setBase), then the bit rate; false when
    // something asked for was not written.
    bool apply(bool setBase) const;
};

class ResolutionGuidePage : public QFrame {
    Q_OBJECT

public:
    using ConfirmCallback = std::function<bool(const QString &platformName, const QString &resolution)>;

    // Opens the page under parent (the main view when none), closing any open one; visibleChanged
    // is called, queued, whenever the page opens or closes. With visible false the open page
    // only closes. applied runs after a resolution was written.
    static void showResolutionGuide(QWidget *parent, const std::function<void(bool)> &visibleChanged, bool visible,
                                    const std::function<void()> &applied = {},
                                    const ConfirmCallback &confirm = confirmApplyResolution);
    // The open page if its parent is parent, else null.
    static ResolutionGuidePage *find(QWidget *parent);
    // The question before a resolution is written; true for the apply button.
    static bool confirmApplyResolution(const QString &platformName, const QString &resolution);

    ~ResolutionGuidePage() override;

    // ---- the guide data
    // The process-wide guide list: the policy library's, else the built-in one; read once.
    static QVariantList &getResolutionGuideList();
    // The entry's "PreferResolution" (name compared ignoring case), "(1280x720/30FPS)" without one
    // ("(720x1280/30FPS)" for the portrait-only shopping platform).
    static QString getPreferResolutionString(const QString &platformName);
    // Width, height and frame rate are the first three runs of digits; a missing one is 0.
    static ResolutionInfo parseResolution(const QString &text);
    static ResolutionInfo getPreferResolution(const QString &platformName);
    // "Kelto Shopping LIVE" gives "keltoshoppinglive".
    static QString platformKey(const QString &platformName);
    // Whether the profile's output size and integer frame rate are allowed; true without a policy.
    static bool isCurrentResolutionSupported(const QString &platformName, int dataType);
    // False, writing nothing, while an output is active.
    static bool setVideoResolution(int width, int height, int fps, bool setBase);
    static bool setVideoBitrate(int bitrate);
    // The platform's preferred resolution with the base size (and the shopping-live bit rate);
    // false, writing nothing, for a preference without three positive numbers.
    static bool applyPreferResolution(const QString &platformName);
    // 2500 for the shopping-live platform, else 0.
    static int platformBitrate(const QString &platformName);

    // ---- the notices
    // A warning over the main view, queued, saying why nothing changed; none when nothing runs.
    static void showOutputActiveNotice();
    // The invalid-resolution notice for a channel (platform channels only when selected).
    static void checkResolutionForChannel(QWidget *widget, const QString &channelUuid);
    static void showTipForPlatform(QWidget *widget, const QString &platformName, int type);
    static void showInvalidResolutionTip(QWidget *widget, const QString &localizedName);
    // The user-interface step of the dialog's resolution button, then the guide over the dialog.
    static void onResolutionButtonClicked(QWidget *widget);
    // Opens the guide over the main window (a caller whose own apply was refused).
    static void onApplyResolution();

signals:
    void visibilityChanged(bool isVisible);
    void resolutionUpdated();
    void sigSetResolutionFailed();

public slots:
    void onUserSelectedResolution(QString txt);
    void on_CloseBtn_clicked();
    void updateItemsState();
    void updateSpace(bool isAdd = true);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void onMainViewShown(bool shown);

private:
    explicit ResolutionGuidePage(QWidget *parent);
    void initGuideItems();
    void updateTexts();
    void closePage();

    std::function<void(bool)> m_visibleChanged;
    std::function<void()> m_applied;
    ConfirmCallback m_confirm;
    ResolutionTipInfo m_tip;
    QSpacerItem *m_spacer = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    bool m_closing = false;
};
