#pragma once
// The guide tips of a new version: read from the newInfo.json an installation delivers, pointed
// at their widgets once the main window is up, and all closed by one click over the window.

#include <QLabel>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;
class TVCGuideTipsFrame;

struct GuideTipInfo {
    QString sourceText;
    QString aliginWidgetName;
    QString refrenceWidget;
    QStringList otherListenedWidgets;
    QString displayVersion;
    int watchType = 1;
    bool resolved = false;
    QPointer<QWidget> alignWidget;
    QPointer<QWidget> referenceWidget;
    QList<QPointer<QWidget>> listenedWidgets;
    QPointer<TVCGuideTipsFrame> tipFrame;
};

class GuideRegisterManager : public QObject {
    Q_OBJECT

public:
    static GuideRegisterManager *instance();
    ~GuideRegisterManager() override;

    // <program folder>/data/talvo-studio/newInfo.json.
    static QString newInfoPath();
    // Registers the tips of newInfo.json and deletes the file (an empty object is kept).
    void load();
    void registerTip(const GuideTipInfo &info);
    void registerTip(const QString &sourceText, const QString &alignWidgetPath, const QString &referenceWidgetPath,
                     const QStringList &listenedNames, int watchType, const QString &displayVersion);
    void registerTip(const QString &sourceText, QWidget *alignWidget, QWidget *referenceWidget,
                     const QList<QPointer<QWidget>> &listenedWidgets, int watchType, const QString &displayVersion);
    // Resolves the widgets, shows the tips 500 ms later and emits allShowed.
    void beginShow();
    void closeAll();

    const QMap<QString, GuideTipInfo> &registry() const { return m_registry; }
    QLabel *clickMask() const { return m_clickMask; }

    static QWidget *findTopLevelWidget(const QString &name);
    static QWidget *findWidgetByPath(const QString &path);

signals:
    void allShowed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GuideRegisterManager() = default;
    void showTips();
    void createClickMask();

    QMap<QString, GuideTipInfo> m_registry;
    QPointer<QLabel> m_clickMask;
};
