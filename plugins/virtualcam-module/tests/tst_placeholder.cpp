// The placeholder picture: fitting into the output size, the colour formulas, padded rows and a
// missing file.
#include "TestEnvironment.h"
#include "placeholder.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

class TestPlaceholder : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString picture(const QString &name, int w, int h, const QColor &colour)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_dir.filePath(name);
        return image.save(path, "PNG") ? path : QString();
    }

private slots:
    void fitsIntoTheOutput_data()
    {
        QTest::addColumn<int>("iw");
        QTest::addColumn<int>("ih");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QRect>("drawn");
        QTest::newRow("pillarbox") << 1000 << 1000 << 1920 << 1080 << QRect(420, 0, 1080, 1080);
        QTest::newRow("letterbox") << 1920 << 480 << 1280 << 720 << QRect(0, 200, 1280, 320);
        QTest::newRow("same size") << 640 << 360 << 640 << 360 << QRect(0, 0, 640, 360);
    }
    void fitsIntoTheOutput()
    {
        QFETCH(int, iw);
        QFETCH(int, ih);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QRect, drawn);
        const QString file = picture(QStringLiteral("white.png"), iw, ih, Qt::white);
        std::vector<uint8_t> nv12;
        QVERIFY(vcam::placeholder_load_file(file.toStdString(), nv12, w, h));
        QCOMPARE(nv12.size(), size_t(w) * size_t(h) * 3 / 2);
        auto luma = [&](int x, int y) { return int(nv12[size_t(y) * size_t(w) + size_t(x)]); };
        const QPoint centre = drawn.center();
        // White inside (away from the scaler's edge), the background outside.
        QCOMPARE(luma(centre.x(), centre.y()), 235);
        QCOMPARE(luma(drawn.left() + 4, centre.y()), 235);
        QCOMPARE(luma(drawn.right() - 4, centre.y()), 235);
        QCOMPARE(luma(centre.x(), drawn.top() + 4), 235);
        QCOMPARE(luma(centre.x(), drawn.bottom() - 4), 235);
        if (drawn.left() > 0) {
            QCOMPARE(luma(drawn.left() - 3, centre.y()), 27);
            QCOMPARE(luma(0, centre.y()), 27);
            QCOMPARE(luma(drawn.right() + 3, centre.y()), 27);
        }
        if (drawn.top() > 0) {
            QCOMPARE(luma(centre.x(), drawn.top() - 3), 27);
            QCOMPARE(luma(centre.x(), drawn.bottom() + 3), 27);
        }
        for (size_t i = size_t(w) * size_t(h); i < nv12.size(); i += 97)
            QCOMPARE(int(nv12[i]), 128);
    }

    void colourFormulas_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("cb");
        QTest::addColumn<int>("cr");
        QTest::newRow("white") << QColor(255, 255, 255) << 235 << 128 << 128;
        QTest::newRow("black") << QColor(0, 0, 0) << 16 << 128 << 128;
        QTest::newRow("background") << QColor(13, 13, 13) << 27 << 128 << 128;
        // Red: ((66*255+128)>>8)+16 = 82; Cb ((-38*255+128)>>8)+128 = 90; Cr ((112*255+128)>>8)+128 = 240.
        QTest::newRow("red") << QColor(255, 0, 0) << 82 << 90 << 240;
    }
    void colourFormulas()
    {
        QFETCH(QColor, colour);
        QFETCH(int, y);
        QFETCH(int, cb);
        QFETCH(int, cr);
        const QString file = picture(QStringLiteral("colour.png"), 16, 16, colour);
        std::vector<uint8_t> nv12;
        QVERIFY(vcam::placeholder_load_file(file.toStdString(), nv12, 16, 16));
        QCOMPARE(int(nv12[0]), y);
        QCOMPARE(int(nv12[16 * 16]), cb);
        QCOMPARE(int(nv12[16 * 16 + 1]), cr);
    }

    // 1366 pixels: rows of 4098 bytes, not a multiple of 4. A diagonal-free stripe must stay put.
    void paddedRowsAreNotSheared()
    {
        QImage image(1366, 64, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter(&image).fillRect(600, 0, 40, 64, Qt::white);
        const QString file = m_dir.filePath(QStringLiteral("stripe.png"));
        QVERIFY(image.save(file, "PNG"));
        std::vector<uint8_t> nv12;
        QVERIFY(vcam::placeholder_load_file(file.toStdString(), nv12, 1366, 64));
        for (int row : {0, 31, 63}) {
            QCOMPARE(int(nv12[size_t(row) * 1366 + 620]), 235);
            QCOMPARE(int(nv12[size_t(row) * 1366 + 590]), 16);
            QCOMPARE(int(nv12[size_t(row) * 1366 + 650]), 16);
        }
    }

    void missingOrBrokenFilesLeaveThePicture()
    {
        std::vector<uint8_t> nv12{1, 2, 3};
        QVERIFY(!vcam::placeholder_load_file(m_dir.filePath(QStringLiteral("none.png")).toStdString(), nv12, 64, 64));
        QFile broken(m_dir.filePath(QStringLiteral("broken.png")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("\x89PNG not really");
        broken.close();
        QVERIFY(!vcam::placeholder_load_file(broken.fileName().toStdString(), nv12, 64, 64));
        const QString file = picture(QStringLiteral("odd.png"), 8, 8, Qt::white);
        QVERIFY(!vcam::placeholder_load_file(file.toStdString(), nv12, 63, 64));
        QCOMPARE(nv12, (std::vector<uint8_t>{1, 2, 3}));
    }
};

TVC_TEST_GUILESS_MAIN(TestPlaceholder)
#include "tst_placeholder.moc"
