/*
 * Takes one listing of the loaded modules and checks it against addresses whose home is known: a
 * static variable of this program and a function of the platform library.
 */
#include "TestEnvironment.h"

#include "LoadedModules.h"

#include <QFileInfo>

#include <algorithm>

using namespace tvc::platform;

class TestLoadedModules : public QObject {
    Q_OBJECT

private slots:
    // The program first, then its libraries, each range holding that module's own code.
    void listsModules()
    {
        std::vector<LoadedModule> modules;
        QVERIFY(listLoadedModules(&modules));
        QCOMPARE(QFileInfo(modules.front().path).canonicalFilePath(),
                 QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
        // The range is half-open: the address baseAddress + imageSize itself is already outside
        // the module.
        auto contains = [](const LoadedModule &module, const void *address) {
            const auto value = reinterpret_cast<std::uint64_t>(address);
            return module.baseAddress <= value && value < module.baseAddress + module.imageSize;
        };
        // Being static, the variable lies in the program's own image; an automatic one would lie
        // on the stack, outside the program's range.
        static int local = 0;
        QVERIFY(contains(modules.front(), &local));
        auto platform = std::find_if(modules.begin(), modules.end(), [](const LoadedModule &module) {
            return QFileInfo(module.path).fileName() == "libtvcplatformcore.so";
        });
        QVERIFY(platform != modules.end());
        QVERIFY(contains(*platform, reinterpret_cast<const void *>(&listLoadedModules)));
        QVERIFY(!contains(modules.front(), reinterpret_cast<const void *>(&listLoadedModules)));
    }
};

TVC_TEST_GUILESS_MAIN(TestLoadedModules)
#include "tst_loaded_modules.moc"
