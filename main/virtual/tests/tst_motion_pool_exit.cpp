// The tile pool at the application's end: while the event loop ends (Qt still running) every
// tile is freed exactly once, whether it sits idle, in a block or in a list that outlives the
// loop. Run under AddressSanitizer to see a double or late free. An application that ends without
// its event loop (a test program's) frees the pool as it is destroyed.

#include "TVCImageListView.h"
#include "TVCMotionItemView.h"

#include "TestEnvironment.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QList<MotionData> records(const QString &prefix, int count)
{
    QList<MotionData> list;
    for (int i = 0; i < count; ++i) {
        MotionData md;
        md.itemId = prefix + QString::number(i);
        md.title = md.itemId;
        md.type = MotionType::Static;
        list.append(md);
    }
    return list;
}

int failures = 0;

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        failures++;
    } else {
        std::fprintf(stdout, "PASS: %s\n", what);
    }
}

// In a child process, since the pool ends once per process: an application that never runs its
// loop, with tiles idle in a block and in a list of a window that goes before it.
bool freedWithoutLoop(int argc, char *argv[])
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        bool freed = false;
        {
            QApplication app(argc, argv);
            TVCMotionItemView::reservePool(4, false);
            QWidget window;
            auto *list = new TVCImageListView(&window);
            list->setItems(records(QStringLiteral("e"), 6));
            list->clearItems();
            list->setItems(records(QStringLiteral("f"), 2));
        }
        freed = TVCMotionItemView::liveTiles() == 0;
        std::fflush(nullptr);
        _exit(freed ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment environment;
    check(freedWithoutLoop(argc, argv), "every tile freed as an application without a loop ends");
    {
        QApplication app(argc, argv);
        auto *outliving = new TVCImageListView;
        TVCMotionItemView::cleanupPoolOnExit();
        TVCMotionItemView::cleanupPoolOnExit();
        TVCMotionItemView::reservePool(4, false);
        check(TVCMotionItemView::liveTiles() == 4 && TVCMotionItemView::blockCount() == 1, "one block of four");

        // Six tiles in a list that outlives the loop: four of the block, two made singly.
        outliving->setItems(records(QStringLiteral("a"), 6));
        // A list inside a window: two more single tiles.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *inWindow = new TVCImageListView(&window);
        layout->addWidget(inWindow);
        inWindow->setItems(records(QStringLiteral("b"), 2));
        window.show();
        // Three go back: the idle list now mixes block tiles and single ones.
        outliving->setItems(records(QStringLiteral("a"), 3));
        check(TVCMotionItemView::liveTiles() == 8 && TVCMotionItemView::idleCount() == 3, "eight tiles, three idle");

        bool appAliveWhileFreeing = false;
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [&]() {
            appAliveWhileFreeing = QCoreApplication::instance() == &app;
        });
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [&]() {
            check(TVCMotionItemView::liveTiles() == 0, "every tile freed on aboutToQuit");
        });
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        app.exec();
        check(appAliveWhileFreeing, "the application still lived while the pool was freed");
        check(outliving->itemCount() == 0 && inWindow->itemCount() == 0, "the lists gave their tiles back");
        check(TVCMotionItemView::blockCount() == 0 && TVCMotionItemView::idleCount() == 0, "no block or idle tile left");

        // After the pool is gone a list still works; its tiles are deleted when given back.
        inWindow->setItems(records(QStringLiteral("c"), 2));
        check(TVCMotionItemView::liveTiles() == 2, "tiles made on demand after the end");
        inWindow->clearItems();
        check(TVCMotionItemView::liveTiles() == 0, "and deleted when given back");
        outliving->setItems(records(QStringLiteral("d"), 1));
        delete outliving;
        check(TVCMotionItemView::liveTiles() == 0, "a list deleted after the end frees its own tiles");
    }
    return failures == 0 ? 0 : 1;
}
