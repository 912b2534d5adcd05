/*
 * Draws each playlist row from the roles the model returns, and translates mouse events on a row
 * into button states, tool tips and signals. Scale, frame counter and fonts are globals shared by
 * all delegates, so changing them affects every list. Painting and hit testing both take the
 * button's place from DeleteRect, which keeps the picture and the clickable area together. The
 * mouse handlers record the button's state and ask for a repaint, and paint then picks the
 * matching image.
 */
#include "TVCBgmItemDelegate.h"

#include "TVCBgmDataManager.h"
#include "TVCBgmDragView.h"
#include "TVCBgmItemViewModel.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolTip>

#include <cmath>

namespace {

double g_scale = 1.0;
int g_frame = 1;
int g_frameCount = 8;
QFont g_titleFont;
QFont g_secondFont;

// Anything that does not convert to a number becomes 0, the normal or none value of the three row
// enumerations, so missing data paints as an ordinary row.
int toInt(const QVariant &value)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : 0;
}

} // namespace

TVCBgmItemDelegate::TVCBgmItemDelegate(QAbstractItemView *view) : QItemDelegate(view), view(view)
{
    // These two load their image during paint, since it depends on the row's state; the other two
    // keep one image for good.
    stateRenderer = new QSvgRenderer(this);
    deleteRenderer = new QSvgRenderer(this);
    freeRenderer = new QSvgRenderer(QStringLiteral(":/images/bgm/img-free.svg"), this);
    dotRenderer = new QSvgRenderer(QStringLiteral(":/images/bgm/img-music-dot.svg"), this);
    // The counter is shared, so creating a delegate restarts the animation for all of them.
    g_frame = 1;
    if (view) {
        g_titleFont = view->font();
        g_secondFont = view->font();
    }
}

void TVCBgmItemDelegate::SetFrameCount(int count)
{
    g_frameCount = count;
}

void TVCBgmItemDelegate::ResetFrame(int frame)
{
    if (frame <= g_frameCount)
        g_frame = g_frameCount;
}

void TVCBgmItemDelegate::AdvanceFrame()
{
    // Frames run from 1 to the count, matching the numbers in the image names: with 8 frames, 7
    // goes to 8 and 8 goes back to 1. After a switch to a smaller count, a frame beyond it also
    // wraps to 1.
    g_frame = g_frame + 1 > g_frameCount ? 1 : g_frame + 1;
}

int TVCBgmItemDelegate::Frame()
{
    return g_frame;
}

int TVCBgmItemDelegate::FrameCount()
{
    return g_frameCount;
}

void TVCBgmItemDelegate::SetScale(double scale)
{
    g_scale = scale;
}

double TVCBgmItemDelegate::Scale()
{
    return g_scale;
}

int TVCBgmItemDelegate::Px(double n)
{
    // Rounds to the nearest pixel, halves upwards for positive sizes: at scale 1.5, 19 becomes
    // 28.5 and then 29.
    return static_cast<int>(std::round(n * g_scale));
}

// At scale 1, a row at (0, 0) of 300 by 70 has right() = 299, so the button starts at x = 299 - 19
// - 20 = 260 and y = (70 - 19) / 2 = 25.
QRect TVCBgmItemDelegate::DeleteRect(const QRect &row)
{
    const int size = Px(19);
    return QRect(row.right() - size - Px(20), row.top() + (row.height() - size) / 2, size, size);
}

QSize TVCBgmItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QItemDelegate::sizeHint(option, index);
    // The height is fixed by the scale alone; only the width comes from the base class.
    size.setHeight(Px(70));
    return size;
}

QWidget *TVCBgmItemDelegate::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Returning no editor rules out in-place editing of rows.
    return nullptr;
}

void TVCBgmItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The base class paints first because the fills below cover the whole row; called later, it
    // would draw over the custom content.
    QItemDelegate::paint(painter, option, index);
    const TVCBgmItemData item = index.data(TVCBgmItemViewModel::ItemRole).value<TVCBgmItemData>();
    const bool content = index.data(TVCBgmItemViewModel::ContentRole).toBool();
    const QRect rect = option.rect;
    const int status = toInt(index.data(TVCBgmItemViewModel::MediaStatusRole));
    const int drop = toInt(index.data(TVCBgmItemViewModel::DropIndicatorRole));
    const int rowStatus = toInt(index.data(TVCBgmItemViewModel::RowStatusRole));
    const bool hovered = (option.state & QStyle::State_MouseOver) != 0;

    painter->save();
    // While a drop mark is shown the pointer alone does not highlight the row, but a row status
    // request still does.
    if ((hovered && drop == DropIndicatorNone) || rowStatus == RowStatusHovered) {
        painter->fillRect(rect, QColor(QStringLiteral("#272727")));
        // deleteState belongs to the delegate, not to a row; it takes effect on whichever row is
        // drawn highlighted.
        const char *image = deleteState == 1   ? ":/images/bgm/btn-playlist-delete-over.svg"
                            : deleteState == 2 ? ":/images/bgm/btn-playlist-delete-click.svg"
                                               : ":/images/bgm/btn-playlist-delete-normal.svg";
        deleteRenderer->load(QString::fromLatin1(image));
        deleteRenderer->render(painter, DeleteRect(rect));
        // Sets the request back to normal as soon as it has been painted, so it highlights the row
        // for one paint only.
        if (auto *dragView = qobject_cast<TVCBgmDragView *>(view))
            dragView->SetRowData(index.row(), RowStatusNormal, TVCBgmItemViewModel::RowStatusRole);
    } else {
        painter->fillRect(rect, QColor(QStringLiteral("#1e1e1e")));
    }
    if (!content) {
        // Balances the save above, as every way out of this function after it must.
        painter->restore();
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    const bool active = status == MediaStatusOpening || status == MediaStatusPlaying || status == MediaStatusPaused;

    // Title, with the free badge of a library song after it.
    QFont titleFont = g_titleFont;
    titleFont.setPixelSize(Px(14));
    titleFont.setWeight(active ? QFont::Bold : QFont::Normal);
    painter->setFont(titleFont);
    painter->setPen(QColor(active ? "#effc35" : status == MediaStatusInvalid ? "#666666" : "#bababa"));
    // Room left for the title after the margins, the badge and, when hovered, the delete button.
    // At scale 1 a hovered row 343 wide leaves 343 - 37 - 107 = 199 pixels for a library song and
    // 343 - 37 - 72 = 234 for a local file.
    int available = rect.width() - (hovered ? Px(18) + Px(19) : 0);
    available -= item.is_local_file ? Px(20) + Px(52) : Px(8) + Px(27) + Px(20) + Px(52);
    const QFontMetrics titleMetrics(titleFont);
    QString title = item.title;
    if (titleMetrics.horizontalAdvance(title) >= available)
        title = titleMetrics.elidedText(title, Qt::ElideRight, available);
    // The rectangle is as wide as the text after eliding, so the badge can be placed from its
    // right edge.
    const QRect titleRect(rect.left() + Px(52), rect.top() + Px(15), titleMetrics.horizontalAdvance(title),
                          titleMetrics.boundingRect(title).height());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);
    if (!item.is_local_file)
        freeRenderer->render(painter, QRect(titleRect.right() + Px(8), rect.top() + Px(18), Px(27), Px(14)));

    // Producer, dot and duration.
    QFont secondFont = g_secondFont;
    secondFont.setPixelSize(Px(12));
    secondFont.setWeight(active ? QFont::Bold : QFont::Normal);
    painter->setFont(secondFont);
    painter->setPen(QColor(active ? "#7a7f34" : "#666666"));
    const QFontMetrics secondMetrics(secondFont);
    const QString duration = TVCBgmDataManager::FormatDuration(item.GetDuration());
    const int durationWidth = secondMetrics.horizontalAdvance(duration);
    // The duration is never shortened, so its width is taken off first: 343 - 52 - 20 - 10 - 3 -
    // 30 = 228 pixels remain for the producer in an unhovered row with a duration 30 wide.
    const int producerAvailable = rect.width() - (hovered ? Px(18) + Px(19) : 0) - Px(52) - Px(20) - Px(10) - Px(3)
                                  - durationWidth;
    QString producer = item.producer;
    if (secondMetrics.horizontalAdvance(producer) >= producerAvailable)
        producer = secondMetrics.elidedText(producer, Qt::ElideRight, producerAvailable);
    const QRect producerRect(rect.left() + Px(52), rect.top() + Px(37), secondMetrics.horizontalAdvance(producer),
                             Px(18));
    painter->drawText(producerRect, Qt::AlignLeft | Qt::AlignVCenter, producer);
    dotRenderer->render(painter, QRect(producerRect.right() + Px(5), rect.top() + Px(45), Px(3), Px(3)));
    painter->drawText(QRect(producerRect.right() + Px(3) + Px(10), rect.top() + Px(37), durationWidth, Px(18)),
                      Qt::AlignLeft | Qt::AlignVCenter, duration);

    // State icon.
    const QRect iconRect(rect.left() + Px(20), rect.top() + (rect.height() - Px(18)) / 2, Px(18), Px(18));
    if (status == MediaStatusNormal || status == MediaStatusPaused || status == MediaStatusInvalid) {
        stateRenderer->load(QStringLiteral(":/images/bgm/btn-template-musiclist-play.svg"));
        stateRenderer->render(painter, iconRect);
    } else if (status == MediaStatusOpening) {
        // The loading and equaliser images both take their number from the shared counter, so the
        // frame count has to suit the animation being shown.
        stateRenderer->load(QStringLiteral(":/images/loading-%1.svg").arg(g_frame));
        stateRenderer->render(painter, iconRect);
    } else if (status == MediaStatusPlaying) {
        const QRect eqRect(rect.left() + Px(21), rect.top() + (rect.height() - Px(16)) / 2, Px(16), Px(16));
        const QPixmap picture(QStringLiteral(":/images/bgm/BGM_equalizer-%1.png").arg(g_frame));
        // A frame without an image is skipped, leaving the icon area empty for that paint.
        if (!picture.isNull())
            painter->drawPixmap(eqRect, picture.scaled(eqRect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    // Drop line.
    if (drop == DropIndicatorTop || drop == DropIndicatorBottom) {
        const int penWidth = Px(1);
        painter->setPen(QPen(QColor(QStringLiteral("#effc35")), penWidth));
        // The bottom line is moved up by the pen width so that it stays inside this row, where the
        // next row's background does not paint over it.
        if (drop == DropIndicatorTop)
            painter->drawLine(rect.topLeft(), rect.topRight());
        else
            painter->drawLine(rect.bottomLeft() - QPoint(0, penWidth), rect.bottomRight() - QPoint(0, penWidth));
    }
    painter->restore();
}

bool TVCBgmItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    // The cast is valid only for mouse events, so mouse may be used only inside the mouse cases
    // below.
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QRect deleteRect = DeleteRect(option.rect);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        QToolTip::hideText();
        if (mouse->button() == Qt::LeftButton && deleteRect.contains(mouse->pos())) {
            deleteState = 2;
            repaintRow(index);
        }
        break;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton) {
            // Drops the pressed look and returns to hovered or normal according to the last mouse
            // move.
            deleteState = onDelete ? 1 : 0;
            // The repaint is requested before the signal, while the index still names this row; a
            // receiver may remove it.
            repaintRow(index);
            if (deleteRect.contains(mouse->pos()))
                emit delBtnClicked(index);
        }
        break;
    case QEvent::MouseButtonDblClick:
        // Double clicks on the delete button are left out, so quick clicking there does not count
        // as a double click on the song.
        if (mouse->button() == Qt::LeftButton && !deleteRect.contains(mouse->pos()))
            emit doubleClicked(index);
        break;
    case QEvent::MouseMove: {
        const QRect rect = option.rect;
        // The tool tip areas cover the text columns and end about where the delete button begins:
        // at scale 1 a row 343 wide gives 343 - 52 - 20 - 19 = 252 pixels. They show the full
        // text, which paint may have elided.
        const int width = rect.width() - Px(52) - Px(20) - Px(19);
        const QRect titleArea(rect.left() + Px(52), rect.top() + Px(15), width, Px(18));
        const QRect producerArea(rect.left() + Px(52), rect.top() + Px(37), width, Px(18));
        const TVCBgmItemData item = index.data(TVCBgmItemViewModel::ItemRole).value<TVCBgmItemData>();
        if (titleArea.contains(mouse->pos()))
            QToolTip::showText(mouse->globalPos(), item.title);
        else if (producerArea.contains(mouse->pos()))
            QToolTip::showText(mouse->globalPos(), item.producer);
        else
            QToolTip::hideText();
        // Kept for the release handler, which uses it to choose the button's next state.
        onDelete = deleteRect.contains(mouse->pos());
        deleteState = onDelete ? 1 : 0;
        repaintRow(index);
        break;
    }
    default:
        break;
    }
    return QItemDelegate::editorEvent(event, model, option, index);
}

void TVCBgmItemDelegate::repaintRow(const QModelIndex &index) const
{
    // The constructor accepts a null view, so that is checked here; update only schedules the
    // paint.
    if (view && index.isValid())
        view->update(index);
}
