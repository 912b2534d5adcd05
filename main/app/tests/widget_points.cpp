// Preloaded into the studio by a test: tells where the widgets it is asked about lie on the screen
// and which top-level windows show, so that the test's pointer (xdotool) reaches them through the
// X server as a user's does. Writes a JSON file every 100 ms while the application runs:
// {"windows": [class names of shown top-levels], "points": {objectName: [x, y]}}, each point the
// centre of the first shown widget of that name. The file and the names come from
// TVC_TEST_WIDGET_POINTS and TVC_TEST_WIDGET_NAMES (comma-separated); without them it does nothing.
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace {

// The studio's children (the web engine's processes, the recorder's helper) load nothing of this.
__attribute__((constructor)) void keepToThisProcess()
{
    unsetenv("LD_PRELOAD");
}

void writePoints(const QString &file, const QStringList &names)
{
    QJsonArray windows;
    QJsonObject points;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        windows.append(QString::fromLatin1(window->metaObject()->className()));
        for (const QString &name : names) {
            if (points.contains(name))
                continue;
            QList<QWidget *> found = window->findChildren<QWidget *>(name);
            if (window->objectName() == name)
                found.prepend(window);
            for (QWidget *widget : found) {
                if (!widget->isVisible() || widget->width() <= 0)
                    continue;
                const QPoint centre = widget->mapToGlobal(widget->rect().center());
                points.insert(name, QJsonArray{centre.x(), centre.y()});
                break;
            }
        }
    }
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(QJsonDocument(QJsonObject{{"windows", windows}, {"points", points}}).toJson(QJsonDocument::Compact));
        out.commit();
    }
}

void startReporting()
{
    const QString file = qEnvironmentVariable("TVC_TEST_WIDGET_POINTS");
    if (file.isEmpty() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    const QStringList names = qEnvironmentVariable("TVC_TEST_WIDGET_NAMES").split(QLatin1Char(','), Qt::SkipEmptyParts);
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [file, names]() { writePoints(file, names); });
    timer->start(100);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startReporting)
