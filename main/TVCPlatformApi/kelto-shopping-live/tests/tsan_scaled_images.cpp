// The scaled-image cache under ThreadSanitizer: the image-scale thread adds copies while two
// others look sources up, some of whose copies only exist on disk (the look-up caches them).
// ThreadSanitizer fails the program on any race; wrong answers fail it too.
#include "TVCKeltoShoppingScaledImages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

constexpr int kImages = 200;

QString source(const QTemporaryDir &dir, int i)
{
    return dir.filePath(QStringLiteral("image.%1.png").arg(i));
}

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    // Odd images have a copy on disk that nobody added.
    for (int i = 1; i < kImages; i += 2) {
        QFile file(TVCKeltoShoppingScaledImages::scaledPathOf(source(dir, i)));
        if (!file.open(QIODevice::WriteOnly))
            return 2;
    }
    TVCKeltoShoppingScaledImages cache;
    std::atomic<int> wrong{0};
    std::thread scaler([&]() {
        for (int i = 0; i < kImages; i += 2)
            cache.add(source(dir, i), TVCKeltoShoppingScaledImages::scaledPathOf(source(dir, i)));
    });
    const auto lookUp = [&]() {
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < kImages; ++i) {
                const QString expected = TVCKeltoShoppingScaledImages::scaledPathOf(source(dir, i));
                QString found;
                // Even images count only once added; odd ones are always found.
                if (cache.find(found, source(dir, i)) ? found != expected : i % 2 == 1)
                    ++wrong;
                // A copy's own path answers itself once it is known.
                if (cache.find(found, expected) && found != expected)
                    ++wrong;
            }
    };
    std::thread first(lookUp);
    std::thread second(lookUp);
    scaler.join();
    first.join();
    second.join();
    for (int i = 0; i < kImages; ++i) {
        QString found;
        if (!cache.find(found, source(dir, i)))
            ++wrong;
    }
    if (wrong != 0) {
        std::fprintf(stderr, "%d wrong answers\n", wrong.load());
        return 1;
    }
    return 0;
}
