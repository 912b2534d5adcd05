// Draws the installer's two animations as numbered PNG frames and writes the resource file that
// lists them: skin-frames <output folder>.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

// The drawings stand round the centre (355, 125), so they must stay within 125 of it; the ring of
// dots reaches 88 + 7 = 95.
const QSize kFrameSize(710, 250);
const QColor kBackground(0x1e, 0x1e, 0x1e);
const QColor kAccent(0xef, 0xfc, 0x35);

// One frame: the background, then the drawing round the centre.
template <typename Draw> QImage frame(Draw draw)
{
    QImage image(kFrameSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(kBackground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, QPointF(kFrameSize.width() / 2.0, kFrameSize.height() / 2.0));
    return image;
}

void drawLens(QPainter &p, const QPointF &centre, double radius)
{
    // The pen stays off after the return, and installFrame relies on that to draw its dots without
    // outlines.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2d, 0x2d, 0x2d));
    p.drawEllipse(centre, radius, radius);
    p.setBrush(kAccent);
    p.drawEllipse(centre, radius * 0.28, radius * 0.28);
}

// A ring of dots whose bright head runs round once every 313 frames, three times in all.
QImage installFrame(int index, int count)
{
    return frame([&](QPainter &p, const QPointF &centre) {
        drawLens(p, centre, 46);
        const int dots = 24;
        // The head passes 3 * 24 = 72 dots over the series, so with 313 frames one turn takes
        // about 104. Frame 313 would equal frame 0, which lets the series repeat without a jump.
        const double head = 3.0 * dots * index / count;
        for (int i = 0; i < dots; ++i) {
            // Dot 0 stands at the top, and as y grows downwards the dots follow clockwise.
            const double angle = 2 * M_PI * i / dots - M_PI / 2;
            // Adding dots keeps the value positive, as fmod would keep a minus sign. With the head
            // at 2.5, dot 23 is 3.5 behind and gets strength 0.5625, while dot 3, just ahead, is
            // 23.5 behind and stays dim.
            double behind = std::fmod(head - i + dots, double(dots));
            const double strength = behind < 8 ? 1.0 - behind / 8 : 0.0;
            QColor colour = kAccent;
            colour.setAlphaF(0.15 + 0.85 * strength);
            p.setBrush(colour);
            const QPointF at(centre.x() + 88 * std::cos(angle), centre.y() + 88 * std::sin(angle));
            p.drawEllipse(at, 4 + 3 * strength, 4 + 3 * strength);
        }
    });
}

// The ring closes and a check mark is drawn into it.
QImage completeFrame(int index, int count)
{
    return frame([&](QPainter &p, const QPointF &centre) {
        // Counting from index + 1 makes t exactly 1 in the last frame, so the series ends on the
        // finished drawing.
        const double t = double(index + 1) / count;
        const double ring = qMin(1.0, t * 2);
        p.setPen(QPen(kAccent, 8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, from twelve o'clock, and a negative span runs
        // clockwise. At t = 0.25 the span is -2880, half the ring; it closes at t = 0.5.
        p.drawArc(QRectF(centre.x() - 88, centre.y() - 88, 176, 176), 90 * 16, int(-360 * 16 * ring));
        if (t > 0.5) {
            QPainterPath check;
            check.moveTo(centre + QPointF(-40, 2));
            check.lineTo(centre + QPointF(-10, 32));
            check.lineTo(centre + QPointF(44, -28));
            // The mark grows from t = 0.5 to 0.9 and then stands still for the last tenth.
            const double drawn = qMin(1.0, (t - 0.5) * 2.5);
            p.setPen(QPen(kAccent, 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const double length = check.length() * drawn;
            QPainterPath part;
            part.moveTo(check.pointAtPercent(0));
            // The drawn part is rebuilt from 60 short lines, evenly spaced by length along the
            // full mark.
            for (int step = 1; step <= 60; ++step) {
                const double at = check.percentAtLength(length * step / 60);
                part.lineTo(check.pointAtPercent(at));
            }
            p.drawPath(part);
        }
    });
}

bool writeSeries(const QString &out, const QString &name, int count, QImage (*draw)(int, int), QTextStream &qrc)
{
    QDir().mkpath(out + QLatin1Char('/') + name);
    for (int i = 0; i < count; ++i) {
        // Numbers start at 1 and have three digits, so index 0 is saved as apngframe001.png.
        const QString file = QStringLiteral("%1/apngframe%2.png").arg(name).arg(i + 1, 3, 10, QLatin1Char('0'));
        if (!draw(i, count).save(out + QLatin1Char('/') + file))
            return false;
        qrc << "    <file alias=\"Images/Resources/skin/" << file << "\">" << file << "</file>\n";
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: skin-frames <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Opening a file does not create its folder, so this comes first.
    QDir().mkpath(out);
    QFile file(out + QStringLiteral("/skin-frames.qrc"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream qrc(&file);
    qrc << "<RCC>\n  <qresource prefix=\"/\">\n";
    // A failed save ends the run before the closing tags are written, so the resource file is
    // complete only when the exit code is 0.
    if (!writeSeries(out, QStringLiteral("install_loop"), 313, installFrame, qrc)
        || !writeSeries(out, QStringLiteral("complete_loop"), 80, completeFrame, qrc))
        return 1;
    qrc << "  </qresource>\n</RCC>\n";
    return 0;
}
