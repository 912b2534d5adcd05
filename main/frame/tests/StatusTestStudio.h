/*
 * Builds a working studio in one process for tests and records the events it sends out. start()
 * prepares folders, configuration and texts, then libobs, then the frame and window, and last the
 * profile from which the outputs are made; stop() takes these down with libobs last. Between the
 * two, tests drive the window through main and check the events list, which the wait helpers poll.
 */
#pragma once
// The studio under the status bar's tests: the English texts, libobs with its stock modules and
// a colour scene, and a main frame holding a main window (the application's, as start-up makes
// them) whose simple-mode output handler streams to a custom RTMP server; every frontend event
// the window dispatches is kept.

#include "TestEnvironment.h"
#include "TestWait.h"

#include "BasicOutputHandler.h"
#include "OutputsTestStage.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicStatusBar.h"
#include "TVCMainView.h"
#include "TVCStudioAPI.h"
#include "log-setup.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <obs.hpp>
#include <util/config-file.h>

#include <chrono>

// The application's frame and window, as start-up sets them.
class TVCAppTestAccess {
public:
    // Gives App() the same two objects the studio holds, so code that goes through App() and the
    // test act on one window.
    static void install(TVCMainView *frame, TVCBasic *main)
    {
        App()->mainView = frame;
        App()->mainWindow = main;
    }
};

namespace tvc::test {

class StatusTestStudio {
public:
    struct Event {
        int event;
        QVariantList args;
    };

    // In initTestCase; false with the reason in why.
    bool start(QString *why)
    {
        // Stores the reason and returns false, so that each failing step can leave start() in a
        // single return.
        auto fail = [why](const char *text) {
            *why = QString::fromUtf8(text);
            return false;
        };
        // Points PulseAudio clients at a socket that does not exist; set before libobs starts its
        // audio, so the tests do not depend on a sound server.
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
        tvc_log_setup("status-session", "status-sub", "talvocast-pc", "", std::chrono::steady_clock::now());

        const QString user = TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder));
        if (!App()->InitGlobalConfig())
            return fail("no global configuration");
        // The program's English texts, found as the program finds them beside itself.
        const QString data = m_program.path() + QStringLiteral("/data/talvo-studio/locale");
        QDir().mkpath(data);
        if (!QFile::copy(tvc::test::treePath(TVC_LOCALE_DIR "/en-US.ini"), data + QStringLiteral("/en-US.ini")))
            return fail("no English texts");
        QFile list(m_program.path() + QStringLiteral("/data/talvo-studio/locale.ini"));
        if (!list.open(QIODevice::WriteOnly) || list.write("[en-US]\nName=English\nLID=1033\n") < 0)
            return fail("no locale list");
        // Closing flushes the buffered text to disk before InitLocale runs.
        list.close();
        const QString previous = QDir::currentPath();
        QDir::setCurrent(m_program.path());
        const bool locale = App()->InitLocale();
        // The working directory is put back before the result is checked, so a failed load
        // restores it as well.
        QDir::setCurrent(previous);
        if (!locale)
            return fail("locale not loaded");

        if (!m_stage.start(320, 180))
            return fail("libobs, its audio, video or picture did not start");

        frame = new TVCMainView(nullptr, TVCDpiHelper());
        main = new TVCBasic(frame, TVCDpiHelper());
        TVCOutputsTestAccess::collectionLoaded(main);
        TVCAppTestAccess::install(frame, main);
        // Registered before ResetOutputs, so events from the first output set-up on are kept. The
        // callback captures this, so the studio must stay at its address while the window lives.
        main->api()->addEventCallback([this](int event, const QVariantList &args, void *) { events.append({event, args}); },
                                      this, {});
        const QString profileFolder = TestEnvironment::userFolder() + QStringLiteral("/basic/profiles/test");
        QDir().mkpath(profileFolder);
        recordFolder = TestEnvironment::root() + QStringLiteral("/recordings");
        QDir().mkpath(recordFolder);
        profile = TVCOutputsTestAccess::openProfile(main, profileFolder + QStringLiteral("/basic.ini"));
        if (!profile)
            return fail("no profile");
        // These values are written before ResetOutputs, which makes the handler for them.
        config_set_string(profile, "Output", "Mode", "Simple");
        config_set_uint(profile, "Output", "MaxRetries", 5);
        config_set_uint(profile, "Output", "RetryDelay", 2);
        config_set_uint(profile, "SimpleOutput", "VBitrate", 2500);
        config_set_uint(profile, "SimpleOutput", "ABitrate", 160);
        config_set_string(profile, "SimpleOutput", "FilePath", recordFolder.toUtf8().constData());
        config_set_string(profile, "SimpleOutput", "RecFormat", "mkv");
        config_set_string(profile, "SimpleOutput", "RecQuality", "Small");
        main->ResetOutputs();
        // fail() runs only when there is no handler, and its false becomes the result.
        return handler() != nullptr || fail("no output handler");
    }

    // In cleanupTestCase: every output stopped and released before libobs shuts down.
    void stop()
    {
        // handler() is null while main is, so this block is skipped when start() failed before
        // making the window.
        if (handler()) {
            if (handler()->StreamingActive())
                handler()->StopStreaming(true);
            if (handler()->RecordingActive())
                handler()->StopRecording(true);
            waitFor([this]() { return !handler()->Active(); }, 60000);
        }
        // The window was constructed with the frame, so it is deleted first.
        delete main;
        main = nullptr;
        delete frame;
        frame = nullptr;
        // No event loop is running here to carry out pending deleteLater calls, so they are
        // delivered by hand while libobs is still up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stage.stop();
    }

    TVCBasicStatusBar *bar() const { return frame ? frame->statusBar() : nullptr; }
    BasicOutputHandler *handler() const { return main ? main->GetOutputHandler() : nullptr; }

    // Needs main, so it is called after start(). The local service reference is released on
    // return.
    void useServer(const QString &server, const char *key)
    {
        OBSServiceAutoRelease service = OutputsTestStage::customService(server, key);
        main->SetService(service);
    }

    // Looks through everything kept since the list was last cleared, so an event that came before
    // the call counts too.
    bool sawEvent(int event) const
    {
        for (const Event &entry : events)
            if (entry.event == event)
                return true;
        return false;
    }
    bool waitForEvent(int event, int timeoutMs = 60000)
    {
        return waitFor([this, event]() { return sawEvent(event); }, timeoutMs);
    }

    // Stops the stream and waits for its stop event.
    bool stopStreaming()
    {
        // Cleared first, as a stop event left from an earlier stream would end the wait at once.
        events.clear();
        main->StopStreaming();
        // Event 3 is the stop event; the handler must also report the stream inactive. Each wait
        // has its own limit of 60 seconds, so the call can take up to two minutes.
        return waitForEvent(3) && waitFor([this]() { return !handler()->StreamingActive(); }, 60000);
    }

    TVCMainView *frame = nullptr;
    TVCBasic *main = nullptr;
    config_t *profile = nullptr;
    QString recordFolder;
    QList<Event> events;

private:
    // Stands in for the program's folder with its locale files; QTemporaryDir removes it when the
    // studio is destroyed.
    QTemporaryDir m_program;
    OutputsTestStage m_stage;
};

} // namespace tvc::test
