#include "TVCComplexHeaderIcon.h"

#include "frontkit.h"
#include "pixmap-helpers.h"

#include <QEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace {

QPixmap renderSvg(const QString &path, const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    } else {
        // A bitmap badge (the one platform without an SVG) is scaled in.
        QPixmap image(path);
        if (!image.isNull())
            pixmap = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return pixmap;
}

} // namespace

TVCComplexHeaderIcon::TVCComplexHeaderIcon(QWidget *parent) : QLabel(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_platform = new QLabel(this);
    m_platform->setObjectName(QStringLiteral("PlatformLabel"));
    layout->addWidget(m_platform, 0, Qt::AlignRight | Qt::AlignBottom);
    retranslate();
    m_platform->hide();
}

void TVCComplexHeaderIcon::retranslate()
{
    if (m_platform->pixmap(Qt::ReturnByValue).isNull())
        m_platform->setText(tr("Platform"));
}

void TVCComplexHeaderIcon::setPixmap(const QString &path, const QSize &size)
{
    QPixmap pixmap(size);
    if (path.contains(QLatin1String(".svg"))) {
        pixmap = renderSvg(path, size);
    } else if (!tvc_get_talvo_user_thumbnail(pixmap) || pixmap.isNull()) {
        pixmap = QPixmap(size);
        pixmap.fill(Qt::transparent);
    }
    if (pixmap.width() < 110 && pixmap.height() < 110)
        pixmap = pixmap.scaled(300, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    tvc_shared_circle_mask_image(pixmap);
    QLabel::setPixmap(pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void TVCComplexHeaderIcon::setPlatformPixmap(const QString &path, const QSize &size)
{
    m_platform->setPixmap(renderSvg(path, size));
    m_platform->setVisible(true);
}

void TVCComplexHeaderIcon::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
