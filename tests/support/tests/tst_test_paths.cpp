// tvc::test::treePath: the tops come from the running program's place, whatever the working
// folder; a program outside a build stops with the reason instead of using another tree's files.
#include "TestEnvironment.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Checks that the build and source tops are found from the executable's own location. The program
// has two forms: started plainly it runs these tests, and started with TVC_TEST_PATHS_INNER set it
// prints both tops and ends. printedTops starts the second form, once from the built executable
// and once from a copy outside the build, and hands back its output, errors and exit code.
class TstTestPaths : public QObject {
    Q_OBJECT
private slots:
    void topsOfThisBuild();
    void outsideABuildStops();
};

namespace {

// The inner program prints its two tops.
QString printedTops(const QString &program, const QString &folder, int *exitCode, QString *errors)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TVC_TEST_PATHS_INNER"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(folder);
    child.start(program, QStringList());
    // A child that does not start or finish in time leaves exitCode and errors as the caller set
    // them.
    if (!child.waitForFinished(60000))
        return QString();
    *exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    *errors = QString::fromUtf8(child.readAllStandardError());
    return QString::fromUtf8(child.readAllStandardOutput());
}

} // namespace

void TstTestPaths::topsOfThisBuild()
{
    using tvc::test::Tree;
    const QString build = tvc::test::treePath(Tree::Build, "");
    const QString source = tvc::test::treePath(Tree::Source, "");
    QVERIFY2(QFile::exists(build + "/CMakeCache.txt"), qPrintable(build));
    QVERIFY2(QFile::exists(tvc::test::treePath(Tree::Source, "tests/support/TestPaths.h")), qPrintable(source));
    // The slash is part of the comparison, so a sibling folder does not match: with the top
    // /a/build, a program in /a/build2 gives "/a/build2", not "/a/build/".
    QCOMPARE(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath().left(build.size() + 1),
             build + "/");
    // The same text each time, kept for the process.
    QCOMPARE(tvc::test::treePathUtf8(Tree::Build, "bin"), tvc::test::treePathUtf8(Tree::Build, "bin"));

    // Started from another folder, the program finds the same tops.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    int exitCode = 0;
    QString errors;
    // The working folder is an empty temporary one, so a search that began there would give other
    // tops.
    const QString tops = printedTops(QCoreApplication::applicationFilePath(), elsewhere.path(), &exitCode, &errors);
    QCOMPARE(exitCode, 0);
    QCOMPARE(tops, build + "\n" + source + "\n");
}

// Runs a copy of this executable from a temporary folder, where no build lies above it.
void TstTestPaths::outsideABuildStops()
{
    QTemporaryDir outside(QDir::tempPath() + "/tvc-test-paths-XXXXXX");
    QVERIFY(outside.isValid());
    // A CMakeCache.txt here would lie above the copy and make the temporary folder look like a
    // build.
    QVERIFY(!QFile::exists(QDir::tempPath() + "/CMakeCache.txt"));
    const QString copy = outside.filePath("tst_test_paths");
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    int exitCode = 0;
    QString errors;
    const QString tops = printedTops(copy, outside.path(), &exitCode, &errors);
    QCOMPARE(tops, QString());
    // printedTops gives -1 for a child that did not exit normally. As exitCode starts at 0, a
    // child that merely timed out fails here.
    QCOMPARE(exitCode, -1);
    QVERIFY2(errors.contains("tree paths: no CMakeCache.txt in a folder above " + copy), qPrintable(errors));
}

int main(int argc, char *argv[])
{
    // Comes before the test environment and QCoreApplication are made, so the tops are found
    // without either. Both paths are worked out before printf runs, so a program that stops while
    // finding them prints nothing.
    if (qEnvironmentVariableIsSet("TVC_TEST_PATHS_INNER")) {
        std::printf("%s\n%s\n", tvc::test::treePathUtf8(tvc::test::Tree::Build, ""),
                    tvc::test::treePathUtf8(tvc::test::Tree::Source, ""));
        return 0;
    }
    tvc::test::TestEnvironment tvcTestEnvironment;
    QCoreApplication app(argc, argv);
    TstTestPaths tc;
    return tvc::test::exec(&tc, argc, argv);
}
#include "tst_test_paths.moc"
