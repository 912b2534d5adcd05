/*
 * Installs a load filter that records each question, asks it through admitLoad and takes it out
 * again, so that the record shows which loads reached it. The second test checks the length limit
 * of the stack walk and looks up its addresses in the program's module range.
 */
#include "TestEnvironment.h"

#include "LoadedModules.h"
#include "LoaderHooks.h"

#include <QStringList>

namespace {

// Holds file@hookName in the order asked. The filter is a plain function without a context
// argument, so its record has to live outside the test class.
QStringList g_asked;

bool refuseBlocked(const char *file, const char *hookName)
{
    g_asked << QString::fromUtf8(file) + QLatin1Char('@') + QString::fromUtf8(hookName);
    // What the filter itself loads passes without asking it again.
    const bool inner = tvc::platform::admitLoad("blocked-inner.so", "cb_dlopen");
    // The inner answer counts too: if the nested load were refused, "/lib/fine.so" would fail as
    // well.
    return inner && !QByteArray(file).contains("blocked");
}

} // namespace

class TestLoaderHooks : public QObject {
    Q_OBJECT

private slots:
    void filterDecidesEachLoad()
    {
        QVERIFY(tvc::platform::admitLoad("blocked.so", "cb_dlopen")); // no filter yet
        tvc::platform::setLoadFilter(refuseBlocked);
        QVERIFY(!tvc::platform::admitLoad("blocked.so", "cb_dlopen"));
        QVERIFY(tvc::platform::admitLoad("/lib/fine.so", "cb_dlmopen"));
        QVERIFY(tvc::platform::admitLoad(nullptr, "cb_dlopen")); // the program itself
        tvc::platform::setLoadFilter(nullptr);
        QVERIFY(tvc::platform::admitLoad("blocked.so", "cb_dlopen"));
        // The calls made without a filter, the null file name and the nested loads leave no entry.
        QCOMPARE(g_asked, QStringList({"blocked.so@cb_dlopen", "/lib/fine.so@cb_dlmopen"}));
    }

    void stackLeadsThroughThisProgram()
    {
        const std::vector<std::uintptr_t> stack = tvc::platform::stackReturnAddresses(64);
        QVERIFY(!stack.empty());
        QVERIFY(stack.size() <= 64);
        QCOMPARE(tvc::platform::stackReturnAddresses(2).size(), std::size_t(2));
        QVERIFY(tvc::platform::stackReturnAddresses(0).empty());
        // Some return address lies in the test program, the first module.
        std::vector<tvc::platform::LoadedModule> modules;
        QVERIFY(tvc::platform::listLoadedModules(&modules));
        const auto &program = modules.front();
        bool inProgram = false;
        for (std::uintptr_t ip : stack)
            inProgram = inProgram || (ip >= program.baseAddress && ip < program.baseAddress + program.imageSize);
        QVERIFY(inProgram);
    }
};

TVC_TEST_GUILESS_MAIN(TestLoaderHooks)
#include "tst_loader_hooks.moc"
