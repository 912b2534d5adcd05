// The thumbnail button's select flow under the offscreen platform, through Qt's own file dialog
// and the crop dialog: the size limits read before decoding, the cropped PNG in the private
// temporary folder, the remembered folder, and the hover mask.
#include "TestEnvironment.h"
#include "TestWait.h"

#include "TVCApp.h"
#include "TVCDpiHelper.h"
#include "TVCThumbnailButton.h"
#include "TestWindowWait.h"

#include <QDataStream>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

namespace {

// Answers the modal windows of one select click: the file dialog with file, the crop dialog
// with its OK or Cancel, every alert with its first button (keeping its texts).
class Answers : public QObject {
public:
    // The select click runs its dialogs in nested event loops and returns only when they are
    // closed, so nothing after the click could answer them. A repeating timer can, because those
    // loops keep firing it; each tick answers at most one dialog.
    explicit Answers(const QString &file_, bool cropOk_ = true) : file(file_), cropOk(cropOk_)
    {
        connect(&timer, &QTimer::timeout, this, [this]() { answer(); });
        timer.start(20);
    }
    // Answers nothing more: the next click has its own answers.
    void finish() { timer.stop(); }
    QString file;
    bool cropOk;
    // The folder each file dialog stood in when it was answered; folderIsRemembered reads it to
    // see where the second click opened.
    QStringList dirs;
    QStringList alerts;
    // Counts the crop dialogs answered, cancelled ones included.
    int crops = 0;

private:
    void answer()
    {
        // The newest visible dialog (alerts over the button are modal to its window only).
        QWidget *modal = nullptr;
        // Dialogs already marked "answered" are passed over; the last match in the list wins.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && qobject_cast<QDialog *>(widget) && !widget->property("answered").toBool())
                modal = widget;
        if (!modal)
            return;
        // Marked before it is answered, so a later tick does not answer a dialog again that is
        // still visible.
        modal->setProperty("answered", true);
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            dirs << dialog->directory().absolutePath();
            // The typed name is taken as it is, whether or not the folder view has loaded.
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                edit->setText(file);
            // done, not accept: accept checks the file against the folder model, which may still be loading.
            static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
        } else if (QPushButton *ok = modal->findChild<QPushButton *>(QStringLiteral("okButton"));
                   ok && modal->findChild<QWidget *>(QStringLiteral("middle"))) {
            // A crop dialog is told from an alert by having both "okButton" and "middle"; an alert
            // that merely has an OK button falls to the last branch.
            ++crops;
            if (cropOk)
                ok->click();
            else
                modal->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        } else {
            // The texts of all labels are joined, so a test can look for a message without knowing
            // which label holds it.
            QString text;
            for (QLabel *label : modal->findChildren<QLabel *>())
                text += label->text() + QLatin1Char('\n');
            alerts << text;
            // Without a button the alert is closed instead; left open, it would keep the select
            // click from returning.
            if (auto *button = modal->findChild<QPushButton *>())
                button->click();
            else
                modal->close();
        }
    }
    QTimer timer;
};

// Saves a one-colour picture under the test root and returns its path, or an empty string if
// saving fails. The suffix of the name picks the file format, and a subfolder in the name must
// exist already.
QString writeImage(const QString &name, int width, int height)
{
    const QString path = QDir(tvc::test::TestEnvironment::root()).filePath(name);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(path) ? path : QString();
}

// The checksum that ends each PNG chunk, worked out bit by bit without a table. The register
// starts with all bits set and is inverted at the end, as PNG asks.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        // The subtraction gives a mask: all ones if the lowest bit is 1, zero if it is 0. The
        // constant is therefore mixed in only for a 1 bit, without a branch.
        for (int k = 0; k < 8; k++)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header announces width x height, with a few bytes of picture behind it.
QString writePngHeader(const QString &name, quint32 width, quint32 height)
{
    // Lays out one chunk: length, type, data, checksum. The length counts the data alone, while
    // the checksum covers type and data; a reader that checks them would refuse the file
    // otherwise.
    const auto chunk = [](const char *type, const QByteArray &data) {
        QByteArray out;
        // QDataStream writes big-endian by default, which is the byte order PNG uses.
        QDataStream stream(&out, QIODevice::WriteOnly);
        stream << quint32(data.size());
        const QByteArray typed = QByteArray(type) + data;
        // Written raw, because streaming a QByteArray with << would put its own length in front.
        stream.writeRawData(typed.constData(), typed.size());
        stream << crc32(typed);
        return out;
    };
    QByteArray header;
    QDataStream ihdr(&header, QIODevice::WriteOnly);
    // Two 32-bit sizes and five single bytes make the 13 bytes of an IHDR: 8 bits per channel,
    // colour type 2 (RGB), then compression, filter and interlace 0.
    ihdr << width << height << quint8(8) << quint8(2) << quint8(0) << quint8(0) << quint8(0);
    const QString path = QDir(tvc::test::TestEnvironment::root()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(QByteArray("\x89PNG\r\n\x1a\n", 8));
    file.write(chunk("IHDR", header));
    // The length is given because the data ends in a zero byte; taken as a C string it would be 3
    // bytes long, not 4.
    file.write(chunk("IDAT", QByteArray("\x78\x9c\x03\x00", 4)));
    file.write(chunk("IEND", QByteArray()));
    return path;
}

// Gives the "too small" alert a text with both placeholders, so the limits the button fills in can
// be checked as "At least 440 x 245".
class LimitTexts : public QTranslator {
public:
    QString translate(const char *, const char *source, const char *, int) const override
    {
        if (qstrcmp(source, "SelectImage.Alert.Message.PhotoTooSmall") == 0)
            return QStringLiteral("At least %1 x %2");
        // A null string tells Qt that this translator has no text. If no other has one either, the
        // key itself is shown, which is what the other alert rows look for.
        return QString();
    }
};

} // namespace

class tst_thumbnail_button : public QObject {
    Q_OBJECT

    LimitTexts texts;

    // One click of "select" answered by answers; the images chosen.
    QStringList select(TVCSelectImageButton &button, Answers &answers)
    {
        // The spy must exist before the click, since the signal is sent while the click is still
        // running.
        QSignalSpy chosen(&button, &TVCSelectImageButton::imageSelected);
        button.findChild<QPushButton *>(QStringLiteral("selectButton"))->click();
        QStringList paths;
        for (const QList<QVariant> &args : chosen)
            paths << args.constFirst().toString();
        // Two Answers can live in one test, as in folderIsRemembered; a first timer left running
        // would also answer the second click's dialogs.
        answers.finish();
        return paths;
    }

private slots:
    void initTestCase()
    {
        for (const char *folder : {"kelto_shopping", "Cache"})
            QVERIFY(QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(static_cast<TVCApp *>(qApp)->InitGlobalConfig());
        QCoreApplication::installTranslator(&texts);
    }

    // An empty "alert" means that no alert may appear; "crops" is how often the crop dialog has to
    // open.
    void sizeLimits_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<int>("crops");
        // One pixel row below the minimum of 440 x 245, so it is refused before any cropping.
        QTest::newRow("440 x 244") << writeImage(QStringLiteral("small.png"), 440, 244) << "At least 440 x 245" << 0;
        QTest::newRow("3841 x 2160") << writeImage(QStringLiteral("large.png"), 3841, 2160)
                                     << "SelectImage.Alert.Message.PhotoTooLarge" << 0;
        // Exactly the largest size allowed: no alert, and the crop dialog opens. The row above is
        // one column wider and is refused.
        QTest::newRow("3840 x 2160") << writeImage(QStringLiteral("largest.png"), 3840, 2160) << QString() << 1;
        // Refused by its announced size, never decoded.
        QTest::newRow("announced 30000 x 30000") << writePngHeader(QStringLiteral("bomb.png"), 30000, 30000)
                                                 << "SelectImage.Alert.Message.PhotoTooLarge" << 0;
        // Only the path is set here; sizeLimits writes the file's contents.
        QTest::newRow("not an image") << QDir(tvc::test::TestEnvironment::root()).filePath(QStringLiteral("x.png"))
                                      << "SelectImage.Alert.Message.ErrorPhoto" << 0;
    }
    void sizeLimits()
    {
        QFETCH(QString, file);
        QFETCH(QString, alert);
        // The inner scope matters: the QFile is flushed and closed at its end, before the button
        // reads the file.
        if (file.endsWith(QStringLiteral("x.png"))) {
            QFile bad(file);
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write("not a picture");
        }
        TVCSelectImageButton button(nullptr, TVCDpiHelper());
        button.resize(220, 122);
        button.show();
        // The crop dialog is cancelled, so even the row that passes the limits chooses nothing and
        // the checks on the path hold for every row.
        Answers answers(file, false);
        const QStringList chosen = select(button, answers);
        QVERIFY(chosen.isEmpty());
        QTEST(answers.crops, "crops");
        if (alert.isEmpty()) {
            QVERIFY(answers.alerts.isEmpty());
        } else {
            QCOMPARE(answers.alerts.size(), 1);
            QVERIFY2(answers.alerts.constFirst().contains(alert), qPrintable(answers.alerts.constFirst()));
        }
        QVERIFY(button.getImagePath().isEmpty());
    }

    void croppedPictureGoesToThePrivateFolder()
    {
        // Exactly the minimum size, which is still accepted.
        const QString file = writeImage(QStringLiteral("exact.jpg"), 440, 245);
        TVCSelectImageButton button(nullptr, TVCDpiHelper());
        button.resize(220, 122);
        button.show();
        Answers answers(file);
        const QStringList chosen = select(button, answers);
        QCOMPARE(chosen.size(), 1);
        const QString path = chosen.constFirst();
        QCOMPARE(button.getImagePath(), path);
        // The saved picture has the crop size scaled for the button's screen, not necessarily the
        // source's pixels.
        QCOMPARE(QImage(path).size(), TVCDpiHelper::calculate(&button, QSize(440, 245)));
        QVERIFY(path.endsWith(QStringLiteral(".png")));
        const QFileInfo folder(QFileInfo(path).absolutePath());
        QCOMPARE(folder.absoluteFilePath(), tvc_private_temp_dir());
        // None of these bits may be set: the folder is closed to group and others.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(folder.permissions() & others, QFile::Permissions());
        QVERIFY(folder.permissions().testFlag(QFile::WriteOwner));
        // Two in the same second get their own names.
        QVERIFY(tvc_croped_image_path(QStringLiteral(".png")) != path);
        QVERIFY(button.findChild<QLabel *>(QStringLiteral("icon"))->isHidden());

        // A refusing save callback keeps the picture and path.
        button.setSaveCallback([](const QPixmap &, const QString &) { return std::make_pair(false, QStringLiteral("Refused by the platform")); });
        // The crop is confirmed with OK this time, so the refusal comes from the callback alone:
        // no imageSelected, and its text in a single alert.
        Answers again(file);
        QVERIFY(select(button, again).isEmpty());
        QCOMPARE(button.getImagePath(), path);
        QCOMPARE(again.alerts.size(), 1);
        QVERIFY(again.alerts.constFirst().contains(QStringLiteral("Refused by the platform")));
    }

    void folderIsRemembered()
    {
        QDir root(tvc::test::TestEnvironment::root());
        QVERIFY(root.mkpath(QStringLiteral("pictures/one")));
        // 100 x 100 is below the minimum, so the pick ends in an alert; the folder must be
        // remembered even though the picture is refused.
        const QString file = writeImage(QStringLiteral("pictures/one/small.png"), 100, 100);
        TVCSelectImageButton button(nullptr, TVCDpiHelper());
        button.show();
        Answers first(file);
        select(button, first);
        QCOMPARE(first.alerts.size(), 1);
        QCOMPARE(TVCSelectImageButton::getImageDir(), root.filePath(QStringLiteral("pictures/one")));
        Answers second(file);
        select(button, second);
        QCOMPARE(second.dirs, QStringList{root.filePath(QStringLiteral("pictures/one"))});
    }

    void hoverMaskAndPlaceholder()
    {
        TVCSelectImageButton button(nullptr, TVCDpiHelper());
        button.resize(220, 122);
        button.show();
        QVERIFY(tvc::test::waitForWindowExposed(&button));
        auto *mask = button.findChild<QWidget *>(QStringLiteral("maskBgWidget"));
        auto *image = button.findChild<QLabel *>(QStringLiteral("imageLabel"));
        QLabel *icon = nullptr;
        for (QLabel *label : image->findChildren<QLabel *>(QStringLiteral("icon")))
            icon = label;
        QVERIFY(mask && image && icon);

        // A path that cannot be loaded leaves the placeholder icon showing.
        button.setImagePath(QStringLiteral("/nonexistent/thumb.png"));
        QVERIFY(!icon->isHidden());
        // The hover events are made by hand, so the test does not depend on a real pointer; (-1,
        // -1) is a point outside the button.
        QHoverEvent enter(QEvent::HoverEnter, QPointF(10, 10), QPointF(-1, -1));
        QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(10, 10));
        // Mask and picture change places: entering shows the mask and hides the picture, leaving
        // reverses it.
        QCoreApplication::sendEvent(&button, &enter);
        QVERIFY(mask->isVisible());
        QVERIFY(!image->isVisible());
        QCoreApplication::sendEvent(&button, &leave);
        QVERIFY(!mask->isVisible());
        QVERIFY(image->isVisible());

        // The same enter event must change nothing on a disabled button.
        button.setButtonEnabled(false);
        QCoreApplication::sendEvent(&button, &enter);
        QVERIFY(!mask->isVisible());
        QVERIFY(image->isVisible());
    }

    // A wide picture keeps its centre: equal cuts left and right.
    void widePictureIsCutEvenly()
    {
        TVCSelectImageButton button(nullptr, TVCDpiHelper());
        // The picture is 440 columns too wide, so 220 go on each side. The blue area covers
        // columns 220 to 659, just what should remain.
        QPixmap wide(880, 245);
        wide.fill(Qt::red);
        {
            // The painter's scope ends before the pixmap is used, so painting on it is finished by
            // then.
            QPainter painter(&wide);
            painter.fillRect(220, 0, 440, 245, Qt::blue);
        }
        button.setPixmap(wide, QSize(440, 245));
        const QImage shown = button.findChild<QLabel *>(QStringLiteral("imageLabel"))->pixmap(Qt::ReturnByValue).toImage();
        QCOMPARE(shown.size(), QSize(440, 245));
        // With an even cut, columns 10 and 430 come from source columns 230 and 650, both blue. A
        // left cut below 210 or above 229 would bring red into one of them. Row 120 keeps clear of
        // the rounded corners.
        QCOMPARE(QColor(shown.pixel(10, 120)), QColor(Qt::blue));
        QCOMPARE(QColor(shown.pixel(430, 120)), QColor(Qt::blue));
        // Rounded corners are transparent.
        QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);
    }
};

TVC_TEST_MAIN_STUDIO(tst_thumbnail_button)

#include "tst_thumbnail_button.moc"
