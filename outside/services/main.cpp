// talvo-services: the local stand-in for the maker's web services.
//
//   talvo-services --port N --state DIR (--key-file FILE | --key KEY) [--data DIR] [--rtmp URL]
//                  [--admin-key-file FILE] [--seed-user EMAIL --seed-password PW --seed-session TOKEN [--seed-check CHK]
//                  [--seed-user-code CODE]] [--seed-rtmp NAME|URL|KEY]... [--platforms FILE]
//
// --platforms also serves the platforms' stand-ins (PlatformStandIns, their streams to --rtmp)
// and writes their [Services] keys into FILE before the port line; the services the studio reaches
// at the gateway base (ZORBI's "/globalZ2/zam-app") are passed on to their stand-in.
//
// --seed-password-file, --seed-session-file and --seed-check-file read those values from files,
// so that they do not show in the process list.
//
// The admin key (of the admin routes, the services' own) is read from --admin-key-file, else from
// "admin.key" of the state folder, which the first start makes.
//
// Port 0 picks a free one. The bound port is always the first line on stdout. The key has no
// default: without one the program refuses to start. SIGTERM or SIGINT end it at once.
#include "PlatformStandIns.h"
#include "ProcessPaths.h"
#include "ServicesApp.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

namespace {

int usage(const char *why)
{
    std::fprintf(stderr, "talvo-services: %s\n"
                         "usage: talvo-services --port N --state DIR (--key-file FILE | --key KEY) [--data DIR]\n"
                         "       [--rtmp URL] [--admin-key-file FILE] [--seed-user EMAIL --seed-password PW --seed-session TOKEN\n"
                         "       [--seed-check CHK] [--seed-user-code CODE]] [--seed-rtmp NAME|URL|KEY]... [--platforms FILE]\n",
                 why);
    return 2;
}

std::string trimmed(std::string text)
{
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text.substr(std::min(text.size(), text.find_first_not_of(" \t\r\n")));
}

std::string programFolder()
{
    const std::string self = tvc::platform::executablePathNative();
    return self.empty() ? std::string(".") : std::filesystem::path(self).parent_path().string();
}

} // namespace

int main(int argc, char **argv)
{
    ServicesOptions options;
    options.port = -1;
    std::string keyFile, adminKeyFile, seedEmail, seedPassword, seedSession, seedCheck, seedCode;
    std::vector<std::string> seedChannels;
    std::string platformsIni;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return usage(("no value for " + arg).c_str());
        const std::string value = argv[++i];
        if (arg == "--port") {
            char *end = nullptr;
            const long port = std::strtol(value.c_str(), &end, 10);
            if (!end || *end || port < 0 || port > 65535)
                return usage("the port is a number from 0 to 65535");
            options.port = int(port);
        } else if (arg == "--state") {
            options.stateFolder = value;
        } else if (arg == "--key") {
            options.key = value;
        } else if (arg == "--key-file") {
            keyFile = value;
        } else if (arg == "--admin-key-file") {
            adminKeyFile = value;
        } else if (arg == "--data") {
            options.dataFolder = value;
        } else if (arg == "--rtmp") {
            options.rtmpBase = value;
        } else if (arg == "--seed-user") {
            seedEmail = value;
        } else if (arg == "--seed-password") {
            seedPassword = value;
        } else if (arg == "--seed-session") {
            seedSession = value;
        } else if (arg == "--seed-check") {
            seedCheck = value;
        } else if (arg == "--seed-password-file" || arg == "--seed-session-file" || arg == "--seed-check-file") {
            std::ifstream in(value);
            std::stringstream text;
            text << in.rdbuf();
            if (!in)
                return usage(("cannot read " + value).c_str());
            (arg == "--seed-password-file" ? seedPassword : arg == "--seed-session-file" ? seedSession : seedCheck) =
                trimmed(text.str());
        } else if (arg == "--seed-user-code") {
            seedCode = value;
        } else if (arg == "--seed-rtmp") {
            seedChannels.push_back(value);
        } else if (arg == "--platforms") {
            platformsIni = value;
        } else {
            return usage(("unknown option " + arg).c_str());
        }
    }
    if (options.port < 0 || options.stateFolder.empty())
        return usage("--port and --state are needed");
    if (!keyFile.empty()) {
        std::ifstream in(keyFile);
        std::stringstream text;
        text << in.rdbuf();
        options.key = trimmed(text.str());
        if (!in)
            return usage(("cannot read the key file " + keyFile).c_str());
    }
    if (options.key.empty())
        return usage("the gateway key is empty: give --key-file or --key");
    if (!adminKeyFile.empty()) {
        std::ifstream in(adminKeyFile);
        std::stringstream text;
        text << in.rdbuf();
        options.adminKey = trimmed(text.str());
        if (!in || options.adminKey.empty())
            return usage(("cannot read an admin key from " + adminKeyFile).c_str());
    }
    if (options.dataFolder.empty())
        options.dataFolder = programFolder() + "/services-data";
    if (!seedEmail.empty() && seedSession.empty())
        return usage("--seed-user needs --seed-session");
    if (!platformsIni.empty() && options.rtmpBase.empty())
        return usage("--platforms needs --rtmp");

    // Signals are taken by one thread only, which stops the server.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    ServicesApp app(options);
    if (!seedEmail.empty() && !app.seedUser(seedEmail, seedPassword, seedSession, seedCheck, seedCode)) {
        std::fprintf(stderr, "talvo-services: cannot store the seeded user in %s\n", options.stateFolder.c_str());
        return 1;
    }
    for (const std::string &channel : seedChannels) {
        const std::size_t a = channel.find('|'), b = a == std::string::npos ? a : channel.find('|', a + 1);
        if (seedEmail.empty() || b == std::string::npos)
            return usage("--seed-rtmp is NAME|URL|KEY and needs --seed-user");
        if (!app.seedRtmpChannel(seedEmail, channel.substr(0, a), channel.substr(a + 1, b - a - 1), channel.substr(b + 1))) {
            std::fprintf(stderr, "talvo-services: cannot store the seeded channel\n");
            return 1;
        }
    }
    const int port = app.bind();
    if (port <= 0) {
        std::fprintf(stderr, "talvo-services: cannot listen on 127.0.0.1:%d or use the state folder %s\n", options.port,
                     options.stateFolder.c_str());
        return 1;
    }
    // The stand-ins live on the main thread's Qt event loop; the services' own server then
    // answers on a thread of its own.
    std::unique_ptr<QCoreApplication> qt;
    PlatformStandIns platforms;
    if (!platformsIni.empty()) {
        static int qtArgc = 1;
        qt = std::make_unique<QCoreApplication>(qtArgc, argv);
        std::string why;
        if (!platforms.start(options.rtmpBase, options.key, platformsIni, why)) {
            std::fprintf(stderr, "talvo-services: %s\n", why.c_str());
            return 1;
        }
        // Their services that the studio calls at the gateway base, as the maker's gateway routes them.
        for (const PlatformStandIns::GatewayPath &path : platforms.gatewayPaths())
            app.passOn(path.prefix, "127.0.0.1", path.port);
    }
    std::printf("%d\n", port);
    std::fflush(stdout);

    // A signal ends the process between two state writes; open keep-alive connections are not
    // waited for.
    std::thread waiter([&app, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        app.state().exitBetweenWrites(0);
    });
    waiter.detach();
    if (!qt)
        return app.run() ? 0 : 1;
    std::thread server([&app, &qt] {
        const bool ran = app.run();
        QMetaObject::invokeMethod(qt.get(), [ran] { QCoreApplication::exit(ran ? 0 : 1); }, Qt::QueuedConnection);
    });
    const int code = qt->exec();
    app.state().exitBetweenWrites(code);
    server.join();
    return code;
}
