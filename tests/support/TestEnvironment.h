#pragma once
// A private HOME for one test program, made before the application object so that
// no test reads or writes the real user folder.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QtTest>

#include <string>

namespace tvc::test {

class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

    // The temporary folder that holds HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME and TMPDIR.
    static QString root();
    // The user folder of the studio inside it ($XDG_CONFIG_HOME/TalvoCast).
    static QString userFolder();

private:
    std::string m_root;
    // The program's own X server (TVC_TEST_OWN_DISPLAY=1), or none.
    int m_display = -1;
};

// QTest::qExec, leaving out the functions TVC_TEST_EXCLUDE names (space-separated): a program whose
// long functions run as ctest tests of their own (tvc_split_test) runs the rest in its own test.
int exec(QObject *testObject, int argc, char **argv);

} // namespace tvc::test

// Test entry with a private HOME; App is QApplication, QCoreApplication or an application class
// taking (argc, argv).
#define TVC_TEST_MAIN_APP(App, TestObject)                                                         \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        tvc::test::TestEnvironment tvcTestEnvironment;                                             \
        App app(argc, argv);                                                                       \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return tvc::test::exec(&tc, argc, argv);                                                   \
    }

#define TVC_TEST_MAIN(TestObject) TVC_TEST_MAIN_APP(QApplication, TestObject)

// Test entry with a private HOME and the studio's application object (the test file includes
// TVCApp.h). The application's clean-up writes its crash record into the user folder.
#define TVC_TEST_MAIN_STUDIO(TestObject)                                                           \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        tvc::test::TestEnvironment tvcTestEnvironment;                                             \
        QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/crashDump"));    \
        TVCApp app(argc, argv, nullptr);                                                           \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return tvc::test::exec(&tc, argc, argv);                                                   \
    }
#define TVC_TEST_GUILESS_MAIN(TestObject) TVC_TEST_MAIN_APP(QCoreApplication, TestObject)

// Test entry with a private HOME and no application object.
#define TVC_TEST_APPLESS_MAIN(TestObject)                                                          \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        tvc::test::TestEnvironment tvcTestEnvironment;                                             \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return tvc::test::exec(&tc, argc, argv);                                                   \
    }
