/*
 * Keeps a registry of guide tips keyed by their source text, filled from a JSON file or by direct
 * registration, and takes them from widget names to frames on screen. beginShow turns names into
 * widget pointers and starts a timer; showTips then builds one frame per entry and, if there are
 * any, has a click mask laid over the main view. A press on that mask reaches eventFilter, which
 * calls closeAll to drop frames, registry and mask together. Tips must therefore be registered
 * before showTips runs, and each registration serves one showing.
 */
#include "GuideRegisterManager.h"

#include "TVCGuideTipsFrame.h"
#include "TVCLaunchWizardView.h"
#include "account-helpers.h"
#include "frontkit-channels.h"
#include "tracelog.h"
#include "tvc-version.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMetaEnum>
#include <QTime>
#include <QTimer>

GuideRegisterManager *GuideRegisterManager::instance()
{
    static GuideRegisterManager manager;
    return &manager;
}

GuideRegisterManager::~GuideRegisterManager() = default;

QString GuideRegisterManager::newInfoPath()
{
    return QCoreApplication::applicationDirPath() + QDir::separator() + QStringLiteral("data/talvo-studio")
           + QDir::separator() + QStringLiteral("newInfo.json");
}

// A file that is missing, unreadable or an empty object returns early and so is not deleted. Any
// other object is deleted after reading, even when it has no tipsContent array.
void GuideRegisterManager::load()
{
    const QString path = newInfoPath();
    QJsonObject root;
    if (!tvc_read_json_object_file(root, path) || root.isEmpty())
        return;
    const QMetaEnum watchTypes = QMetaEnum::fromType<TVCGuideTipsFrame::WatchType>();
    for (const QJsonValue &value : root.value(QStringLiteral("tipsContent")).toArray()) {
        const QJsonObject element = value.toObject();
        GuideTipInfo info;
        info.sourceText = element.value(QStringLiteral("sourceText")).toString();
        info.aliginWidgetName = element.value(QStringLiteral("aliginWidgetName")).toString();
        info.refrenceWidget = element.value(QStringLiteral("refrenceWidget")).toString();
        // "a,b" gives the two names "a" and "b"; spaces around a comma are not trimmed and stay
        // part of the name.
        info.otherListenedWidgets = element.value(QStringLiteral("otherListenedWidgets")).toString().split(QLatin1Char(','));
        info.displayVersion = element.value(QStringLiteral("displayVersion")).toString();
        // keyToValue gives -1 for a name the enum does not have, and that replaces the field's
        // default of 1.
        info.watchType = watchTypes.keyToValue(element.value(QStringLiteral("watchType")).toString().toUtf8().constData());
        registerTip(info);
    }
    // The tips show at the first start after the file came, never again.
    QFile::remove(path);
}

void GuideRegisterManager::registerTip(const GuideTipInfo &info)
{
    // A second tip with the same source text replaces the first. The map also fixes the order of
    // showing: sorted by text, not by registration.
    m_registry.insert(info.sourceText, info);
}

void GuideRegisterManager::registerTip(const QString &sourceText, const QString &alignWidgetPath,
                                       const QString &referenceWidgetPath, const QStringList &listenedNames,
                                       int watchType, const QString &displayVersion)
{
    // The values follow the member order of GuideTipInfo, so a member added or moved there must be
    // matched here. The false leaves the lookup to beginShow.
    registerTip(GuideTipInfo{sourceText, alignWidgetPath, referenceWidgetPath, listenedNames, displayVersion, watchType,
                             false, {}, {}, {}, {}});
}

void GuideRegisterManager::registerTip(const QString &sourceText, QWidget *alignWidget, QWidget *referenceWidget,
                                       const QList<QPointer<QWidget>> &listenedWidgets, int watchType,
                                       const QString &displayVersion)
{
    GuideTipInfo info;
    info.sourceText = sourceText;
    info.alignWidget = alignWidget;
    info.referenceWidget = referenceWidget;
    info.listenedWidgets = listenedWidgets;
    info.watchType = watchType;
    info.displayVersion = displayVersion;
    // The widgets are already known, so beginShow does no lookup for this entry.
    info.resolved = true;
    registerTip(info);
}

// Each window is tested first, then its descendants at any depth, before the next window. The
// first match wins, so names should be unique across windows.
QWidget *GuideRegisterManager::findTopLevelWidget(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name)
            return top;
        if (QWidget *child = top->findChild<QWidget *>(name))
            return child;
    }
    return nullptr;
}

// For "main.bar.button", the first part is searched in all windows and each later part below the
// widget found before it. Levels in between may be left out of the path, as findChild searches at
// any depth. A part not found gives null.
QWidget *GuideRegisterManager::findWidgetByPath(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return nullptr;
    QWidget *current = findTopLevelWidget(parts.first());
    for (const QString &part : parts) {
        if (!current)
            return nullptr;
        // The loop meets the first part again, and this test keeps the widget already found for
        // it.
        if (current->objectName() != part)
            current = current->findChild<QWidget *>(part);
    }
    return current;
}

void GuideRegisterManager::beginShow()
{
    const QString version = QString::fromLatin1(tvc_version_text());
    for (GuideTipInfo &info : m_registry) {
        // An empty displayVersion fits every version; otherwise the text must equal the running
        // version exactly.
        if ((!info.displayVersion.isEmpty() && info.displayVersion != version) || info.resolved)
            continue;
        info.alignWidget = findWidgetByPath(info.aliginWidgetName);
        // The entry stays unresolved, so a later beginShow looks for its widgets again.
        if (!info.alignWidget)
            continue;
        QWidget *reference = findWidgetByPath(info.refrenceWidget);
        if (!reference)
            continue;
        info.referenceWidget = reference;
        info.listenedWidgets.clear();
        for (const QString &name : qAsConst(info.otherListenedWidgets)) {
            // Listened names are looked up whole, not as dotted paths. One that is not found is
            // left out and does not hold back the tip.
            if (QWidget *widget = findTopLevelWidget(name))
                info.listenedWidgets.append(widget);
        }
        info.resolved = true;
    }
    QObject *context = tvc_get_main_view();
    // With the main view as context, the call is dropped if that view is destroyed within the 500
    // ms.
    QTimer::singleShot(500, context ? context : this, [this]() { showTips(); });
}

void GuideRegisterManager::showTips()
{
    for (GuideTipInfo &info : m_registry) {
        auto *frame = new TVCGuideTipsFrame(info.alignWidget ? info.alignWidget.data() : nullptr);
        frame->setAlignWidget(info.alignWidget);
        frame->setReferenceWidget(info.referenceWidget);
        frame->setColor(QColor(255, 255, 255, 244));
        frame->addWatchedWidgets(info.listenedWidgets);
        frame->setWatchType(info.watchType);
        // The source text is both registry key and translation key; without a translation it is
        // shown as it stands.
        frame->setText(QCoreApplication::translate("GuideTip", info.sourceText.toUtf8().constData()));
        info.tipFrame = frame;
        frame->hide();
        // The frame is the timer's context, so a frame deleted within these 10 ms is not called.
        QTimer::singleShot(10, frame, &TVCGuideTipsFrame::showTip);
    }
    // Sent while the frames are still hidden: their showTip calls are only queued, and the mask
    // follows 100 ms later.
    emit allShowed();
    if (!m_registry.isEmpty())
        QTimer::singleShot(100, this, &GuideRegisterManager::createClickMask);
}

void GuideRegisterManager::createClickMask()
{
    QWidget *mainView = tvc_get_main_view();
    if (!mainView)
        return;
    // A transparent child on top of the main view: a window of opacity 0.01 would cover the
    // main window wherever no compositor blends it.
    auto *mask = new QLabel(mainView);
    mask->setObjectName(QStringLiteral("guideClickMask"));
    mask->setAttribute(Qt::WA_NoSystemBackground);
    mask->setStyleSheet(QStringLiteral("background: transparent;"));
    mask->installEventFilter(this);
    // Two objects are filtered: the mask for presses, the main view for its resizes.
    mainView->installEventFilter(this);
    mask->setGeometry(mainView->rect());
    mask->raise();
    mask->show();
    m_clickMask = mask;
}

void GuideRegisterManager::closeAll()
{
    // The mask marks the tips as closable. Before createClickMask has made it, or once it is
    // deleted, a call changes nothing.
    if (!m_clickMask)
        return;
    if (!m_registry.isEmpty()) {
        static int previous = -1;
        const int now = QTime::currentTime().msecsSinceStartOfDay();
        const int last = previous < 0 ? now : previous;
        previous = now;
        TVCLaunchWizardView *wizard = TVCLaunchWizardView::instance();
        // While the wizard is open, a call less than 500 ms after the previous one is held, and so
        // is the first, whose difference is 0. Calls at 10000, 10300 and 10900 ms give 0, 300 and
        // 600: only the third closes. Held calls also move the time on.
        if (wizard->isVisible() && !wizard->isMinimized() && now - last < 500) {
            tvc_info(false, "guide tip", __FILE__, __LINE__, 0, "is holding");
            m_clickMask->raise();
            return;
        }
        for (GuideTipInfo &info : m_registry) {
            // The pointer is null if the frame was never made or has already been destroyed.
            if (info.tipFrame) {
                info.tipFrame->close();
                info.tipFrame->deleteLater();
            }
        }
        m_registry.clear();
    }
    if (QWidget *mainView = m_clickMask->parentWidget())
        mainView->removeEventFilter(this);
    m_clickMask->close();
    // closeAll can run inside the mask's own press event, so deleting it at once would destroy the
    // object still handling that event.
    m_clickMask->deleteLater();
}

bool GuideRegisterManager::eventFilter(QObject *watched, QEvent *event)
{
    // The mask keeps the main view's size, whatever changes it (a DPI change among others).
    if (event->type() == QEvent::Resize && m_clickMask && watched == m_clickMask->parentWidget()) {
        // Qt sets the new size before it sends the resize event, so rect() is already current
        // here.
        m_clickMask->setGeometry(m_clickMask->parentWidget()->rect());
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress && watched == m_clickMask) {
        tvc_info(false, "guide ", __FILE__, __LINE__, 0, "close all try first");
        closeAll();
    }
    // The press is not swallowed: the base filter returns false and the mask still receives it.
    return QObject::eventFilter(watched, event);
}
