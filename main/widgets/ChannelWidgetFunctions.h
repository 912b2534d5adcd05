#pragma once
// Small widget helpers of the channel views and the views that look like them: elided text,
// properties as text, re-polish, a shared menu, the slide-in and slide-out animations, centring,
// a style sheet from a file, and the removal of a list row with its widget.

#include <QPixmap>
#include <QSharedPointer>
#include <QSize>
#include <QString>

class QListWidgetItem;
class QMenu;
class QObject;
class QPropertyAnimation;
class QWidget;

namespace ChannelData {

void loadPixmap(QPixmap &pixmap, const QString &path, const QSize &size);
QString getElidedText(QWidget *widget, const QString &text, int width, Qt::TextElideMode mode = Qt::ElideRight,
                      int flags = 0);
QString getPropertyString(const QObject *object, const char *name, const QString &defaultValue = QString());
void refreshStyle(QWidget *widget);
QSharedPointer<QMenu> createSharedMenu(QWidget *parent);
QPropertyAnimation *createShowAnimation(QWidget *widget, int duration);
QPropertyAnimation *createHideAnimation(QWidget *widget, int duration);
void displayWidgetWithAnimation(QWidget *widget, int duration, bool show);
void moveWidgetToParentCenter(QWidget *widget);
void setStyleSheetFromFile(const QString &filePath, QWidget *widget);
void deleteListItem(QListWidgetItem *item);

} // namespace ChannelData
