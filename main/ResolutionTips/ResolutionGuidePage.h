#pragma once
// The resolution guide: a page over the main frame that explains the recommended output
// resolutions of the channels. One page per parent; its owner learns when it opens or closes.

#include <QFrame>

#include <functional>

class ResolutionGuidePage : public QFrame {
    Q_OBJECT

public:
    // Opens (visible) or closes the page under parent. visibleChanged is called, queued on the
    // parent's thread, whenever the page opens or closes.
    static void showResolutionGuide(QWidget *parent, const std::function<void(bool)> &visibleChanged,
                                    bool visible);
    // The page under parent, null when none is open.
    static ResolutionGuidePage *find(QWidget *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ResolutionGuidePage(QWidget *parent);
    void closePage();

    std::function<void(bool)> m_visibleChanged;

    // ---- the channel dialogs' entries (least forms until the resolution tips grow)
public:
    // The user-interface step of the widget's resolution button, then the guide over the widget.
    static void onResolutionButtonClicked(QWidget *widget);
    // The tip for the channel's or the platform's resolution over the widget; none shown yet.
    static void checkResolutionForChannel(QWidget *widget, const QString &channelUuid);
    static void showTipForPlatform(QWidget *widget, const QString &platformName, int type);

    // ---- the platforms' preferred resolutions
    // The guide entry's "PreferResolution" of the platform (name compared ignoring case),
    // "(1280x720/30FPS)" when no entry names it.
    static QString getPreferResolutionString(const QString &platformName);
    // Writes the platform's preferred resolution (output and base) and frame rate into the
    // profile, and for the shopping-live platform a video bit rate of 2500; false, writing
    // nothing, while an output is active.
    static bool applyPreferResolution(const QString &platformName);
    // Opens the guide's apply step over the main window.
    static void onApplyResolution();
};
