// Reads the cookie store of one storage key in a process of its own, as the next run of a program
// would: store-reader <module> <key> <persistSessionCookies 0|1>. Prints the sorted cookie names.

#include "browser-panel.h"

#include <QApplication>
#include <QLibrary>
#include <QMetaObject>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 4) {
        return 2;
    }
    QLibrary module(QString::fromLocal8Bit(argv[1]));
    auto create = reinterpret_cast<obs_browser_create_qcef_t>(module.resolve("obs_browser_create_qcef"));
    QCef *qcef = create ? create() : nullptr;
    if (!qcef || !qcef->initBrowser()) {
        return 3;
    }
    QCefCookieManager *store = qcef->createCookieManager(argv[2], qstrcmp(argv[3], "1") == 0);
    if (!store) {
        return 4;
    }
    QStringList names;
    store->readAllCookies([&app, &names](const QCefCookieManager::CookieList &cookies) {
        QStringList read;
        for (const auto &cookie : cookies) {
            read << QString::fromStdString(cookie.name);
        }
        QMetaObject::invokeMethod(&app, [&app, &names, read] {
            names = read;
            app.quit();
        });
    });
    const int result = app.exec();
    names.sort();
    std::printf("%s\n", names.join(',').toUtf8().constData());
    delete qcef;
    return result;
}
