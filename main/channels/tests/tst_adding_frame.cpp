// The loading indicator: its frames in turn from the first, its timer, and its optional text.

#include "TVCAddingFrame.h"
#include "TestEnvironment.h"

#include <QEvent>
#include <QLabel>
#include <QTemporaryDir>

namespace {

// Frame n is filled with a red of n * 20, so a pixel names the frame.
int frameShown(QLabel *label)
{
    const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
    return pixmap.isNull() ? 0 : qRed(pixmap.toImage().pixel(pixmap.width() / 2, pixmap.height() / 2)) / 20;
}

} // namespace

class AddingFrameTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_frames;

private slots:
    void initTestCase()
    {
        QVERIFY(m_frames.isValid());
        for (int n = 1; n <= 8; ++n) {
            QFile file(m_frames.filePath(QStringLiteral("loading-%1.svg").arg(n)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24'>"
                                      "<rect width='24' height='24' fill='rgb(%1,0,0)'/></svg>")
                           .arg(n * 20)
                           .toUtf8());
        }
    }

    void framesRunOneToEight()
    {
        TVCAddingFrame frame;
        auto *pix = frame.findChild<QLabel *>(QStringLiteral("PixLabel"));
        frame.setSourceImagePath(m_frames.filePath(QStringLiteral("loading-%1.svg")));
        QCOMPARE(frameShown(pix), 1);
        QList<int> shown;
        for (int tick = 0; tick < 8; ++tick) {
            QMetaObject::invokeMethod(&frame, "nextFrame");
            shown << frameShown(pix);
        }
        QCOMPARE(shown, (QList<int>{2, 3, 4, 5, 6, 7, 8, 1}));

        // The timer drives the same steps, and a restart goes on from where it stopped.
        frame.start(1);
        QTRY_COMPARE(frameShown(pix), 2);
        frame.stop();
        const int stoppedAt = frameShown(pix);
        frame.start(1);
        QTRY_VERIFY(frameShown(pix) != stoppedAt);
        frame.stop();

        // A missing frame file leaves the label empty.
        frame.setSourceImagePath(m_frames.filePath(QStringLiteral("missing-%1.svg")));
        QCOMPARE(frameShown(pix), 0);
    }

    void textShownOnlyWhenGiven()
    {
        TVCAddingFrame frame;
        frame.show();
        auto *text = frame.findChild<QLabel *>(QStringLiteral("TextLabel"));
        frame.setText(QString());
        QVERIFY(!text->isVisible());
        frame.setText(QStringLiteral("Loading"));
        QVERIFY(text->isVisible());
        // A language change keeps the caller's text.
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(&frame, &change);
        QCOMPARE(text->text(), QStringLiteral("Loading"));
    }
};

TVC_TEST_MAIN(AddingFrameTest)
#include "tst_adding_frame.moc"
