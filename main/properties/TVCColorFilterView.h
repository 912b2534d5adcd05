#pragma once
// The strip of colour looks above a colour-lookup filter's settings: the original look, N1 and
// the looks of the downloaded catalogue, each a lookup-table image with a thumbnail. Choosing a
// look writes its image path into the filter; each look's strength is kept in the filter's
// private settings.

#include "live-objects.h"

#include <QFrame>
#include <QMetaType>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <obs.hpp>

#include <optional>
#include <vector>

class QHBoxLayout;
class QScrollArea;

// One pending download.
struct DownloadInfo {
    int index = 0;
    QString itemId;
    QString url;
    QString shortTitle;
    QString savePath;
    QString lutPath;
    QString lutFileName;
};
Q_DECLARE_METATYPE(DownloadInfo)
Q_DECLARE_METATYPE(std::vector<DownloadInfo>)

class TVCColorFilterImage : public QPushButton {
    Q_OBJECT

public:
    TVCColorFilterImage(const QString &itemId, const QString &lutFileName, const QString &shortTitle,
                        const QString &lutPath, const QString &thumbnailPath, QWidget *parent);

    void SetClicked(bool clicked);
    bool IsClicked() const { return clicked; }
    bool LoadPixmap();

    QString ItemId() const { return itemId; }
    QString LutFileName() const { return lutFileName; }
    QString LutPath() const { return lutPath; }
    QString ThumbnailPath() const { return thumbnailPath; }
    QString ShortTitle() const { return shortTitle; }
    bool HasPixmap() const { return !pixmap.isNull(); }
    int strength = 100;

signals:
    void MousePressd(TVCColorFilterImage *image);
    void ClickedStateChanged(bool clicked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString itemId;
    QString lutFileName;
    QString lutPath;
    QString thumbnailPath;
    QString shortTitle;
    bool clicked = false;
    QPixmap pixmap;
};

class TVCColorFilterView : public QFrame {
    Q_OBJECT

public:
    TVCColorFilterView(OBSSource filter, QWidget *parent = nullptr);
    ~TVCColorFilterView() override;

    OBSSource GetSource() const { return filter; }
    void SetCurrentValue(int strength);
    void ResetColorFilter();

    // The local file name of a catalogue URL: its last segment, decoded; empty unless plain (not
    // empty, "." or "..", no "/"), so that no download leaves the folder.
    static QString LocalFileName(const QString &url);
    static int ScrollStep(int width, double dpi);

    QString Folder() const { return folder; }
    const std::vector<TVCColorFilterImage *> &Images() const { return images; }
    // The thumbnails in the order the strip shows them.
    std::vector<TVCColorFilterImage *> ShownImages() const;
    std::optional<int> LookupValue(const QString &lutFileName) const;

signals:
    void OriginalPressed(bool state);
    void ColorFilterValueChanged(int value, bool isOriginal);

public slots:
    void OnDownloadResult(DownloadInfo info);
    void OnDownloadJsonFailed();
    void DownloadResourceAndThumbnail();
    void RequestThumbnails(std::vector<DownloadInfo> info, bool resourceDownloadOk);
    void OnLeftScrollBtnClicked();
    void OnRightScrollBtnClicked();
    void OnColorFilterImageMousePressd(const TVCColorFilterImage *image);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ReadCurrentSettings();
    void InitColorFilterImages();
    void CheckCatalogue();
    void RequestCatalogue();
    TVCColorFilterImage *AddColorFilterImage(int index, const QString &itemId, const QString &lutFileName,
                                             const QString &shortTitle, const QString &lutPath,
                                             const QString &thumbnailPath, bool *loaded = nullptr);
    void SelectImage(const TVCColorFilterImage *image);
    void SelectByPath(const QString &path);
    void ApplyResource(const QString &path);
    void SaveColorFilterValues(const TVCColorFilterImage *image = nullptr);
    void ResetColorFilterValues();
    void PlaceScrollButtons(double dpi);
    // Runs fn on the main thread while the view lives; download results arrive on other threads.
    // view is a guard taken on the main thread when the request went out.
    static void OnMainThread(const tvc::GuardedPtr<TVCColorFilterView> &view,
                             const std::function<void(TVCColorFilterView *)> &fn);

    OBSSource filter;
    QString folder;
    QPushButton *leftScrollBtn = nullptr;
    QPushButton *rightScrollBtn = nullptr;
    QScrollArea *scrollArea = nullptr;
    QHBoxLayout *thumbnailLayout = nullptr;
    std::vector<TVCColorFilterImage *> images;
    int currentStrength = 100;
    QString currentLutPath;
};
