#include "ChannelWidgetFunctions.h"

#include "pixmap-helpers.h"
#include "log-setup.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QListWidget>
#include <QMenu>
#include <QPropertyAnimation>
#include <QStyle>
#include <QWidget>

namespace {
const char *kModule = "Channels";
}

namespace ChannelData {

void loadPixmap(QPixmap &pixmap, const QString &path, const QSize &size)
{
    if (path.isEmpty()) {
        pixmap = QPixmap();
        return;
    }
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        pixmap = tvc_shared_paint_svg(path, size);
        return;
    }
    if (!pixmap.load(path)) {
        pixmap.load(path, "PNG");
        const QString text = QStringLiteral("error when load image: ") + QFileInfo(path).fileName()
                             + QStringLiteral(" , may be the image suffix is not right");
        TVC_INFO(kModule, "Channels :%s ", text.toUtf8().constData());
    }
}

QString getElidedText(QWidget *widget, const QString &text, int width, Qt::TextElideMode mode, int flags)
{
    if (text.isEmpty() || !widget)
        return text;
    return QFontMetrics(widget->font()).elidedText(text, mode, width, flags);
}

QString getPropertyString(const QObject *object, const char *name, const QString &defaultValue)
{
    if (!object)
        return defaultValue;
    const QVariant value = object->property(name);
    if (!value.isValid())
        return defaultValue;
    return value.toString();
}

void refreshStyle(QWidget *widget)
{
    if (!widget)
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QSharedPointer<QMenu> createSharedMenu(QWidget *parent)
{
    return QSharedPointer<QMenu>(new QMenu(parent), [](QMenu *menu) {
        menu->setParent(nullptr);
        menu->deleteLater();
    });
}

QPropertyAnimation *createShowAnimation(QWidget *widget, int duration)
{
    auto *animation = new QPropertyAnimation(widget, "pos");
    animation->setDuration(duration);
    animation->setStartValue(QPoint(widget->width(), 0));
    animation->setEndValue(QPoint(0, 0));
    return animation;
}

QPropertyAnimation *createHideAnimation(QWidget *widget, int duration)
{
    auto *animation = new QPropertyAnimation(widget, "pos");
    animation->setDuration(duration);
    animation->setStartValue(QPoint(0, 0));
    animation->setEndValue(QPoint(widget->width(), 0));
    return animation;
}

void displayWidgetWithAnimation(QWidget *widget, int duration, bool show)
{
    if (show) {
        widget->show();
        createShowAnimation(widget, duration)->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    QPropertyAnimation *animation = createHideAnimation(widget, 250);
    QObject::connect(animation, &QPropertyAnimation::finished, widget, &QWidget::hide);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void moveWidgetToParentCenter(QWidget *widget)
{
    QWidget *parent = widget ? widget->parentWidget() : nullptr;
    if (!parent)
        return;
    QRect frame = widget->frameGeometry();
    frame.moveCenter(parent->contentsRect().center());
    widget->move(frame.topLeft());
}

void setStyleSheetFromFile(const QString &filePath, QWidget *widget)
{
    QFile file(filePath);
    if (!widget || !file.open(QIODevice::ReadOnly))
        return;
    widget->setStyleSheet(QString::fromUtf8(file.readAll()));
}

void deleteListItem(QListWidgetItem *item)
{
    if (!item)
        return;
    QListWidget *list = item->listWidget();
    if (list) {
        if (QWidget *widget = list->itemWidget(item))
            widget->deleteLater();
        list->removeItemWidget(item);
        delete list->takeItem(list->row(item));
        return;
    }
    delete item;
}

} // namespace ChannelData
