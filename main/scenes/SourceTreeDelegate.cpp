/*
 * Draws the rows of the source list straight from the tree and from libobs, keeping no state per
 * row. PartsOf turns a row's rectangle into the rectangles of its parts, and both paint and
 * helpEvent go through it, so the drawn icon and the area of its tooltip agree. paint fills the
 * background first and lays the drop line, toggles, icon and name over it, taking images from the
 * cache in picture. Hover, spacing and pointer position are read from the tree and its records
 * during the call, so a change there shows after the next repaint.
 */
#include "SourceTreeDelegate.h"

#include "SourceTree.h"
#include "SourceTreeItem.h"

#include "TVCDpiHelper.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QHelpEvent>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QToolTip>

namespace {

const QColor kDropLineColor(0xef, 0xfc, 0x35);

QString togglePicture(const char *kind, bool on, bool over)
{
    // The eye of a visible item under the pointer is btn-visible-on-over.svg. The kind is part of
    // the file name, and a path without a picture ends up drawing nothing.
    return QStringLiteral(":/images/source-rows/btn-%1-%2-%3.svg")
        .arg(QLatin1String(kind), on ? QStringLiteral("on") : QStringLiteral("off"),
             over ? QStringLiteral("over") : QStringLiteral("normal"));
}

} // namespace

SourceTreeDelegate::SourceTreeDelegate(SourceTree *tree) : QStyledItemDelegate(tree), m_tree(tree) {}

SourceTreeDelegate::Parts SourceTreeDelegate::PartsOf(const QRect &rect, int row) const
{
    Parts parts;
    const SourceTree::RowKind kind = m_tree->KindOf(row);
    const SourceTreeItem *record = m_tree->ItemAt(row);
    // A row outside the list yields empty rectangles, which contain no point.
    if (kind == SourceTree::RowKind::None || !record)
        return parts;
    const double dpi = m_tree->Dpi();
    auto px = [dpi](int n) { return TVCDpiHelper::calculate(dpi, n); };
    const int middle = rect.top() + rect.height() / 2;
    int x = rect.left();
    if (kind == SourceTree::RowKind::Group) {
        x += px(7);
        // The theme's check box indicator.
        const int box = px(16);
        parts.expand = QRect(x, middle - box / 2, box, box);
        x += box;
    } else {
        // In unscaled units the icon starts at 21 for a top-level item (18 + 3) and at 34 for a
        // member (18 + 16), while a group's starts at 23 (7 + 16).
        x += px(18) + px(kind == SourceTree::RowKind::Item ? 3 : 16);
    }
    const int icon = px(16);
    parts.icon = QRect(x, middle - icon / 2, icon, icon);
    x += icon + px(8);

    const int lineHeight = px(1);
    const int top = rect.top() + lineHeight;
    const int height = rect.height() - 2 * lineHeight;
    // One past the last pixel, unlike QRect::right(), so that the widths below come out exact.
    const int right = rect.left() + rect.width();
    // The row's spacers: after the name, between the toggles, after the padlock.
    const SourceTreeItem::Spacing &spacing = record->ButtonSpacing();
    // The eye and padlock rectangles stay empty here, which is how paint knows to leave them out.
    if (!m_tree->TogglesShown(row)) {
        const int end = right - spacing.end;
        parts.name = QRect(x, top, std::max(0, end - x), height);
        return parts;
    }
    const int toggle = px(22);
    // The toggles are laid out from the right edge. With a row 300 wide at left 0 and a spacing of
    // 5, 10 and 20, the padlock starts at 258, the eye at 226, and the name ends at 221.
    const int lockLeft = right - spacing.end - toggle;
    const int eyeLeft = lockLeft - spacing.toggles - toggle;
    parts.lock = QRect(lockLeft, middle - toggle / 2, toggle, toggle);
    parts.eye = QRect(eyeLeft, middle - toggle / 2, toggle, toggle);
    // A list too narrow for the toggles gives the name a width of 0, not a negative one.
    parts.name = QRect(x, top, std::max(0, eyeLeft - spacing.name - x), height);
    return parts;
}

QPixmap SourceTreeDelegate::picture(const QString &path, int size, qreal ratio) const
{
    // Drawn once per picture and size, as the style sheet's images were.
    static QHash<QString, QPixmap> cache;
    // The ratio belongs to the key because the same logical size needs different pixels on another
    // screen.
    const QString key = QStringLiteral("%1@%2x%3").arg(path).arg(size).arg(ratio);
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    QImageReader reader(path);
    const int pixels = qRound(size * ratio);
    // Scaling inside the reader lets an SVG be rendered at its final size: 16 at a ratio of 1.5 is
    // read as 24 pixels, and the ratio set below makes it 16 wide again when drawn.
    reader.setScaledSize(QSize(pixels, pixels));
    QPixmap pixmap = QPixmap::fromImage(reader.read());
    pixmap.setDevicePixelRatio(ratio);
    // A failed read is stored too, as a null pixmap, so the file is not tried again at this size.
    cache.insert(key, pixmap);
    return pixmap;
}

void SourceTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    // The reference is held until painting ends.
    const OBSSceneItem item = m_tree->Get(row);
    if (!item)
        return;
    painter->save();
    const QRect rect = option.rect;
    painter->fillRect(rect, m_tree->RowColor(item, m_tree->StateOf(row)));
    const int lineHeight = TVCDpiHelper::calculate(m_tree->Dpi(), 1);
    if (const int line = m_tree->DropLine(row)) {
        const int y = line == 1 ? rect.top() : rect.top() + rect.height() - lineHeight;
        painter->fillRect(QRect(rect.left(), y, rect.width(), lineHeight), kDropLineColor);
    }

    const Parts parts = PartsOf(rect, row);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPoint pointer = m_tree->m_hoverPos;
    if (!parts.expand.isEmpty()) {
        // The collapsed flag lives in the item's private settings, where ExpandClicked stores it;
        // checked therefore means collapsed.
        OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(item);
        const SourceTreeSubItemCheckBox box{parts.expand, obs_data_get_bool(settings, "collapsed")};
        painter->drawPixmap(box.rect, picture(box.Picture(box.Contains(pointer)), box.rect.width(), ratio));
    }
    const QString icon = m_tree->IconPath(row);
    if (!icon.isEmpty())
        painter->drawPixmap(parts.icon, picture(icon, parts.icon.width(), ratio));

    const bool visible = obs_sceneitem_visible(item);
    const SourceTreeItem *record = m_tree->ItemAt(row);
    // While the row is renamed the editor shows the text, so the name is not drawn beneath it.
    if (record && !m_tree->IsRenaming(row))
        record->Label().Paint(painter, parts.name, option.font, TVCDpiHelper::calculate(m_tree->Dpi(), 5));
    // PartsOf sets the eye and the padlock together, so one test covers both.
    if (!parts.eye.isEmpty()) {
        painter->drawPixmap(parts.eye, picture(togglePicture("visible", visible, parts.eye.contains(pointer)),
                                               parts.eye.width(), ratio));
        painter->drawPixmap(parts.lock, picture(togglePicture("lock", obs_sceneitem_locked(item), parts.lock.contains(pointer)),
                                                parts.lock.width(), ratio));
    }
    painter->restore();
}

QSize SourceTreeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The height is the theme's (the list's item rule); the width follows the list.
    QStyleOptionViewItem plain(option);
    // Without text and icon the style computes the height from its own rules, and a row's content
    // cannot change it.
    plain.text.clear();
    plain.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &plain, QSize(), option.widget);
    return QSize(1, size.height());
}

bool SourceTreeDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const QString tip = m_tree->IconTip(index.row());
        // The rectangle and the event position are both in viewport coordinates, so they compare
        // directly.
        if (!tip.isEmpty() && PartsOf(option.rect, index.row()).icon.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
