#pragma once
// The beauty resources on disk: the user's beauty folder seeded from the built-in data, the
// catalogue "beauty.json" and its packages downloaded and unpacked, the preset files loaded into
// the data manager, and the icon table that the preset items take their pictures from.
// Everything runs on the main thread.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace tvc::http {
struct Request;
}

namespace TVCBeautyHelper {

// The user beauty folder ".../TalvoCast/beauty/", ending with a slash.
QString GetUserBeautyDir();
QString GetBeautyJsonPath();
// The resource service's catalogue address of the "beauty" module; empty when there is none.
QString GetBeautyJsonUrl();
// The built-in beauty data "data/talvo-studio/beauty/", against the current folder.
QString GetBuiltinBeautyDir();

// Creates the user folder and seeds it from the built-in data when it has fewer presets.
void InitUserResourceDir();
// The file names of the folder's preset files (also those that cannot be opened).
QStringList GetValidPresetFiles(const QString &dir);
// Copies src into dst recursively (only files whose suffix is in suffixes, when not empty).
bool CopyDir(const QString &src, const QString &dst, bool removeSrc, const QSet<QString> &suffixes);
bool CopyBuiltinImages();
bool CopyBuiltinModels();

// A name from outside that may become one path element: not empty, not "." or "..", no
// separator and no NUL.
bool IsPlainFileName(const QString &name);
// The package file name of a catalogue item's address: its last path segment, fully decoded;
// empty when that is not a plain file name.
QString PackageFileName(const QString &resourceUrl);

// One item of the downloaded catalogue; usable when its names stay inside the user folder.
struct BeautyPackage {
    QString itemId;
    QString url;
    QString savePath;
    int index = 0;
    bool usable = false;
};
// The items of the user folder's "beauty.json"; false (logged) when it cannot be read.
bool ReadCatalogue(QList<BeautyPackage> &items);
// An unsigned GET that downloads url to savePath, its results delivered while receiver lives.
tvc::http::Request DownloadRequest(const QString &url, const QString &savePath, const QObject *receiver);

// One refresh of the beauty resources runs at a time in the program: start runs at once when
// none runs, else after the running one has ended. The started refresh calls EndRefresh once.
void StartRefresh(const std::function<void()> &start);
void EndRefresh();
bool IsRefreshRunning();

// The main window's download path: the catalogue, then one batch per package.
void DownloadBeautyJson();
void RetryDownloadBeautyJson();
void DownloadImages();
// Unpacks one package (index counts from 0) into destDir, the user folder.
bool UnzipBeautyItem(const QString &zipPath, const QString &destDir, const QString &itemId, int index);

// Rebuilds the icon table from the user folder's "image/".
void CheckImages();
// The icon at (filterType, filterIndex); empty when there is none.
QString GetImagePath(int row, int column);
// Loads every preset file of the folder into the data manager's built-in presets.
void LoadBeautyConfig(const QString &dir);

} // namespace TVCBeautyHelper
