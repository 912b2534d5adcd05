/*
 * Shows one picture twice, blurred across the whole panel and sharp in a rounded square on top,
 * with two text rows and a playing animation over it. Only the blurred copy is in the layout;
 * ResizeUI positions the rest by hand, after each new picture and after each resize. The playing
 * label is a child of the sharp cover, so it is placed in the cover's coordinates. The movie's
 * running state doubles as the playing flag.
 */
#include "TVCBgmItemCoverView.h"

#include "TVCDpiHelper.h"
#include "TVCLabel.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

TVCBgmItemCoverImage::TVCBgmItemCoverImage(QWidget *parent, bool rounded) : QLabel(parent), rounded(rounded) {}

// Keeps the picture in a field of its own rather than handing it to QLabel, so the source stays
// unscaled and paintEvent can fit it to whatever size the widget has then.
void TVCBgmItemCoverImage::SetPixmap(const QPixmap &image)
{
    pixmap = image;
    update();
}

void TVCBgmItemCoverImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // QLabel's own painting is not called, so the frame has to be drawn here; with a null pixmap
    // it is all that appears.
    drawFrame(&painter);
    if (pixmap.isNull())
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (rounded) {
        const qreal radius = TVCDpiHelper::calculate(this, 3);
        QPainterPath path;
        path.addRoundedRect(rect(), radius, radius);
        // The clip rounds the corners. The picture fills the widget without keeping its
        // proportions: a 400 by 200 image is squeezed to 130 by 130 in a cover of that size.
        painter.setClipPath(path);
        painter.drawPixmap(path.boundingRect().toRect(),
                           pixmap.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
        painter.drawPixmap(rect(), pixmap);
    }
}

TVCBgmItemCoverView::TVCBgmItemCoverView(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("TVCBgmItemCoverView"));
    resize(343, 280);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    background = new TVCBgmItemCoverImage(this);
    background->setObjectName(QStringLiteral("backgroundLabel"));
    background->setGraphicsEffect(new QGraphicsBlurEffect(background));
    layout->addWidget(background);

    // Kept out of the layout, like the two text frames below, so that it can lie over the
    // background.
    cover = new TVCBgmItemCoverImage(this, true);
    cover->setObjectName(QStringLiteral("imageLabel"));
    cover->setFixedSize(TVCDpiHelper::calculate(this, QSize(130, 130)));
    auto *shadow = new QGraphicsDropShadowEffect(cover);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(0, 0, 0, 128));
    shadow->setBlurRadius(TVCDpiHelper::calculate(this, 5));
    cover->setGraphicsEffect(shadow);

    // Builds one text row and hands its frame and label back through the reference parameters,
    // which are bound to the class's fields.
    auto makeLine = [this](const char *frameName, const char *labelName, QFrame *&frame, TVCScrollingLabel *&label) {
        frame = new QFrame(this);
        frame->setObjectName(QString::fromLatin1(frameName));
        auto *row = new QHBoxLayout(frame);
        row->setContentsMargins(20, 0, 20, 0);
        label = new TVCScrollingLabel(frame);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setAlignment(Qt::AlignCenter);
        row->addWidget(label);
    };
    makeLine("titleFrame", "titleLabel", titleFrame, titleLabel);
    makeLine("producerFrame", "producerLabel", producerFrame, producerLabel);
    auto *opacity = new QGraphicsOpacityEffect(producerLabel);
    opacity->setOpacity(0.6);
    producerLabel->setGraphicsEffect(opacity);

    playingLabel = new QLabel(cover);
    playingLabel->setObjectName(QStringLiteral("playingLabel"));
    playingLabel->hide();
    movie = new QMovie(QStringLiteral(":/images/bgm/BGM_equalizer.gif"));
    playingLabel->setMovie(movie);
    // Uses both movie and playingLabel, so it has to come after their creation.
    OnDpiChanged();
}

TVCBgmItemCoverView::~TVCBgmItemCoverView()
{
    // The movie has no parent and QLabel::setMovie does not take ownership, so it must be released
    // here.
    movie->deleteLater();
}

void TVCBgmItemCoverView::setPixmap(const QPixmap &pixmap)
{
    background->SetPixmap(pixmap);
    cover->SetPixmap(pixmap);
    ResizeUI();
}

// An empty path keeps the previous cover and path. A file that cannot be loaded gives a null
// pixmap, which leaves both images without a picture.
void TVCBgmItemCoverView::SetCoverPath(const QString &path)
{
    if (path.isEmpty())
        return;
    coverPath = path;
    setPixmap(QPixmap(path));
}

// Leaves coverPath alone, so CoverPath() still reports the last path given to SetCoverPath.
void TVCBgmItemCoverView::SetCoverImage(const QImage &image)
{
    setPixmap(QPixmap::fromImage(image));
}

void TVCBgmItemCoverView::SetTitleAndProducer(const QString &newTitle, const QString &newProducer)
{
    if (!titleLabel || !producerLabel)
        return;
    title = newTitle;
    producer = newProducer;
    titleLabel->SetText(newTitle);
    producerLabel->SetText(newProducer);
}

QString TVCBgmItemCoverView::Title() const
{
    return title;
}

QString TVCBgmItemCoverView::Producer() const
{
    return producer;
}

bool TVCBgmItemCoverView::IsPlaying() const
{
    return movie->state() == QMovie::Running;
}

void TVCBgmItemCoverView::SetPlaying(bool on)
{
    if (on)
        movie->start();
    else
        movie->stop();
    playingLabel->setVisible(on);
    QTimer::singleShot(0, this, &TVCBgmItemCoverView::placePlayingLabel);
}

// Puts the animation in the cover's lower left corner. With a margin of 7, a cover 130 high and a
// label 16 high, it lands at (7, 107).
void TVCBgmItemCoverView::placePlayingLabel()
{
    const int margin = TVCDpiHelper::calculate(this, 7);
    playingLabel->move(margin, cover->height() - margin - playingLabel->height());
}

void TVCBgmItemCoverView::OnDpiChanged()
{
    const int side = TVCDpiHelper::calculate(this, 16);
    movie->setScaledSize(QSize(side, side));
    playingLabel->setFixedSize(side, side);
}

void TVCBgmItemCoverView::ResizeUI()
{
    // The blur grows with the panel: at a width of 343 and a scaled base of 300 the radius is 343
    // * 90 / 300 = 102. qMax keeps the divisor from being zero.
    if (auto *blur = qobject_cast<QGraphicsBlurEffect *>(background->graphicsEffect()))
        blur->setBlurRadius(width() * 90 / qMax(1, TVCDpiHelper::calculate(this, 300)));
    cover->move((width() - cover->width()) / 2, TVCDpiHelper::calculate(this, 35));
    titleFrame->setGeometry(0, TVCDpiHelper::calculate(this, 180), width(), titleLabel->sizeHint().height());
    producerFrame->setGeometry(0, TVCDpiHelper::calculate(this, 209), width(), producerLabel->sizeHint().height());
    // These are siblings of the background, so raising them keeps the picture from covering them.
    cover->raise();
    titleFrame->raise();
    producerFrame->raise();
    QTimer::singleShot(0, this, &TVCBgmItemCoverView::placePlayingLabel);
}

void TVCBgmItemCoverView::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Runs from the event loop, after this resize has been handled; with this as context, the call
    // is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, &TVCBgmItemCoverView::ResizeUI);
}

void TVCBgmItemCoverView::mousePressEvent(QMouseEvent *event)
{
    // Presses within the margin at the left or right edge do not start a drag and go to the base
    // class instead.
    const int margin = TVCDpiHelper::calculate(this, 10);
    if (event->button() == Qt::LeftButton && event->pos().x() >= margin && event->pos().x() <= width() - margin) {
        pressPos = event->pos();
        pressed = true;
        return;
    }
    QFrame::mousePressEvent(event);
}

void TVCBgmItemCoverView::mouseMoveEvent(QMouseEvent *event)
{
    QFrame::mouseMoveEvent(event);
    // The offset is measured from the press position, not from the previous move: pressing at
    // (100, 50) and moving to (112, 45) emits (12, -5).
    if (pressed)
        emit CoverPressed(event->pos() - pressPos);
}

void TVCBgmItemCoverView::mouseReleaseEvent(QMouseEvent *event)
{
    pressed = false;
    QFrame::mouseReleaseEvent(event);
}
