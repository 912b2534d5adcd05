// The libraries the studio's program names ahead of the rest so that the loader finds their own
// symbols sooner: they are libraries it loads anyway, they load first, and every symbol of every
// library binds to the same library as in the program that names only the studio's library (the
// studio's program holds that library's code itself).
#include "TestPaths.h"
#include "TestEnvironment.h"
#include "TestSkip.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kStudio = tvc::test::treePath(TVC_STUDIO_PROGRAM);
const QString kReference = tvc::test::treePath(TVC_REFERENCE_PROGRAM);
const QString kStop = tvc::test::treePath(TVC_STOP_MODULE);
const QString kStudioLibrary = QStringLiteral("libtalvostudio.so");

QString baseName(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    return QString::fromUtf8(slash < 0 ? path : path.mid(slash + 1));
}

// Runs the program with the loader's own tracing in the environment; its standard output.
QByteArray runTraced(const QString &program, const QHash<QString, QString> &variables)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = variables.begin(); it != variables.end(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.start(program, QStringList());
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? process.readAllStandardOutput()
                                                                                 : QByteArray();
}

// The objects the loader loads for the program, in its order ("name => path (address)" lines).
QStringList loadOrder(const QString &program)
{
    QStringList names;
    const QByteArray out = runTraced(program, {{"LD_TRACE_LOADED_OBJECTS", "1"}});
    for (const QByteArray &line : out.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        const int arrow = trimmed.indexOf(" => ");
        names << baseName(arrow < 0 ? trimmed.left(trimmed.indexOf(' ')) : trimmed.left(arrow));
    }
    return names;
}

// Each (object, symbol) the loader binds at start, all bound at once and the program stopped once
// they are, to the object that defines it; the program and the studio's library under one name,
// and their references to their own symbols left out (the studio's program binds them when it is
// linked).
QHash<QString, QString> bindings(const QString &program, const QString &folder)
{
    const QString output = folder + "/bindings";
    runTraced(program, {{"LD_BIND_NOW", "1"}, {"LD_DEBUG", "bindings"}, {"LD_DEBUG_OUTPUT", output},
                        {"LD_PRELOAD", kStop}});
    QHash<QString, QString> bound;
    const QString programName = QFileInfo(program).fileName();
    for (const QFileInfo &file : QDir(folder).entryInfoList({"bindings.*"}, QDir::Files)) {
        QFile trace(file.filePath());
        if (!trace.open(QIODevice::ReadOnly))
            continue;
        // "binding file <object> [0] to <definer> [0]: normal symbol `<name>' [<version>]"
        while (!trace.atEnd()) {
            const QByteArray line = trace.readLine();
            const int from = line.indexOf("binding file ");
            const int to = line.indexOf(" to ", from);
            const int symbol = line.indexOf('`', to);
            const int end = line.indexOf('\'', symbol);
            if (from < 0 || to < 0 || symbol < 0 || end < 0)
                continue;
            const QByteArray objectPath = line.mid(from + 13, line.indexOf(' ', from + 13) - from - 13);
            const QByteArray definerPath = line.mid(to + 4, line.indexOf(' ', to + 4) - to - 4);
            QString object = baseName(objectPath);
            QString definer = baseName(definerPath);
            if (object == programName || object == kStudioLibrary)
                object = "<program>";
            if (definer == programName || definer == kStudioLibrary)
                definer = "<program>";
            const QString name = QString::fromUtf8(line.mid(symbol + 1, end - symbol - 1));
            // The program's own thread-local variables are placed when it is linked, the
            // library's were looked up at the start.
            if ((object == "<program>" && definer == "<program>") || (object == "<program>" && name == "__tls_get_addr"))
                continue;
            bound.insert(object + ' ' + name, definer);
        }
    }
    return bound;
}

} // namespace

class TestLookupOrder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // The sanitizers' runtimes must load first; the stopping module preloaded would come before.
        TVC_SKIP_UNDER_SANITIZER("the loader's order is checked in the main tree");
#endif
    }

    void namedLibrariesLoadFirstAndNothingMore()
    {
        const QStringList studio = loadOrder(kStudio);
        const QStringList reference = loadOrder(kReference);
        QVERIFY(!studio.isEmpty() && !reference.isEmpty());
        const QStringList named = QString::fromUtf8(TVC_LOOKUP_FIRST).split(' ', Qt::SkipEmptyParts);
        QVERIFY(!named.isEmpty());
        // The kernel's page, then the named ones, first of all.
        QVERIFY(!studio.contains(kStudioLibrary));
        const int first = studio.indexOf("linux-vdso.so.1") + 1;
        QVERIFY(first > 0);
        QCOMPARE(studio.mid(first, named.size()), named);
        QSet<QString> loaded(studio.begin(), studio.end());
        QSet<QString> loadedAnyway(reference.begin(), reference.end());
        loaded.remove(QFileInfo(kStudio).fileName());
        loadedAnyway.remove(QFileInfo(kReference).fileName());
        // What the reference takes from the studio's library is in the studio's program.
        QVERIFY(loadedAnyway.remove(kStudioLibrary));
        const QStringList added = (loaded - loadedAnyway).values();
        const QStringList lost = (loadedAnyway - loaded).values();
        QVERIFY2(added.isEmpty(), qPrintable("loaded only by the studio: " + added.join(' ')));
        QVERIFY2(lost.isEmpty(), qPrintable("not loaded by the studio: " + lost.join(' ')));
    }

    void everySymbolBindsWhereItDid()
    {
        QTemporaryDir studioFolder;
        QTemporaryDir referenceFolder;
        const QHash<QString, QString> studio = bindings(kStudio, studioFolder.path());
        const QHash<QString, QString> reference = bindings(kReference, referenceFolder.path());
        // Every library's imports, all of them bound at the start.
        QVERIFY2(studio.size() > 10000, qPrintable(QString::number(studio.size())));
        QStringList moved;
        for (auto it = reference.begin(); it != reference.end(); ++it) {
            const QString now = studio.value(it.key());
            if (now != it.value())
                moved << it.key() + ": " + it.value() + " -> " + (now.isEmpty() ? "(unbound)" : now);
        }
        for (auto it = studio.begin(); it != studio.end(); ++it) {
            if (!reference.contains(it.key()))
                moved << it.key() + ": (unbound) -> " + it.value();
        }
        moved.sort();
        QVERIFY2(moved.isEmpty(), qPrintable(QString::number(moved.size()) + " moved:\n" + moved.mid(0, 20).join('\n')));
    }
};

TVC_TEST_GUILESS_MAIN(TestLookupOrder)
#include "tst_lookup_order.moc"
