// The dock's playlist editing: songs from files and the library, removing, reordering, playing a
// row, the empty-list frame and the covers.
#include "TVCBackgroundMusicView.h"

#include "GetCoverThread.h"
#include "TVCBgmDataManager.h"
#include "TVCBgmLibraryView.h"
#include "TVCBgmDragView.h"
#include "TVCBgmDragWidgets.h"
#include "TVCBgmItemCoverView.h"
#include "TVCBgmItemViewModel.h"
#include "TVCMainWindow.h"
#include "obs-ext-mediainfo.h"
#include "obs-ext.h"
#include "obs-test-ext.h"
#include "tracelog.h"

#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>

namespace {

const char *kModule = "main/bgm";
const char *kDefaultCover = ":/images/bgm/bgm-default.png";

} // namespace

// The source is created by the main window, not here. Nothing is updated in the dock directly, and
// without a main window the click is only logged.
void TVCBackgroundMusicView::OnAddSourceBtnClicked()
{
    tvc_ui_step(false, kModule, "Add source Button", "Click", __FILE__, __LINE__);
    if (TVCMainWindow *main = TVCMainWindow::Get())
        main->AddSource(kBgmSourceId);
}

// The menu lives on the stack, which works because exec() blocks until it closes. The chosen
// action's slot runs inside that call, while the menu still exists.
void TVCBackgroundMusicView::OnAddMusicBtnClicked()
{
    tvc_ui_step(false, kModule, "Add music Button", "Click", __FILE__, __LINE__);
    QMenu menu(m_addMusicBtn);
    menu.setObjectName(QStringLiteral("addMusicMenu"));
    connect(menu.addAction(Text("Bgm.Add.Local.File")), &QAction::triggered, this,
            &TVCBackgroundMusicView::OnLocalFileBtnClicked);
    connect(menu.addAction(Text("Bgm.Add.Free.Music")), &QAction::triggered, this,
            &TVCBackgroundMusicView::OnLibraryBtnClicked);
    menu.exec(QCursor::pos());
}

// The library hands its picks over through AddCachePlayList, so they take the same path as local
// files. The dialog deletes itself when closed, so the pointer must not be used after exec()
// returns.
void TVCBackgroundMusicView::OnLibraryBtnClicked()
{
    tvc_ui_step(false, kModule, "Add Talvo Free Music Button", "Click", __FILE__, __LINE__);
    auto *library = new TVCBgmLibraryView(this, TVCDpiHelper());
    library->resize(TVCDpiHelper::calculate(this, QSize(720, 650)));
    library->setAttribute(Qt::WA_DeleteOnClose);
    connect(library, &TVCBgmLibraryView::AddCachePlayList, this, &TVCBackgroundMusicView::OnAddCachePlayList);
    library->exec();
}

// A cancelled dialog gives an empty list, which OnAudioFileDraggedIn ignores. Chosen files are
// then treated just like dropped ones.
void TVCBackgroundMusicView::OnLocalFileBtnClicked()
{
    tvc_ui_step(false, kModule, "Add Local File Button", "Click", __FILE__, __LINE__);
    QString folder;
    if (m_lastLocalFolder.isEmpty()) {
        m_lastLocalFolder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        folder = m_lastLocalFolder;
    }
    const QStringList paths =
        QFileDialog::getOpenFileNames(this, QString(), folder, QStringLiteral("(*.mp3 *.aac *.ogg *.wav)"));
    OnAudioFileDraggedIn(paths);
}

// Turns file paths into songs and passes them on as one batch. A song is identified by its URL
// together with its duration type, so the same file can be listed several times as long as each
// entry has its own type.
void TVCBackgroundMusicView::OnAudioFileDraggedIn(QStringList paths)
{
    if (paths.isEmpty())
        return;
    tvc_info(false, kModule, __FILE__, __LINE__, 1, "Add %d Local Songs", int(paths.size()));
    QVector<TVCBgmItemData> songs;
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue;
        TVCBgmItemData song;
        // The first free type among the listed rows and the songs of this same drop.
        int type = m_playListWidget->GetFreeDurationType(path);
        // The widget does not know the songs of this batch yet, as they are inserted only at the
        // end, so the batch has to be searched as well. If the same new file comes twice and the
        // widget offers 0 both times, the first takes 0, and the second finds it taken and gets 1.
        auto taken = [&songs, &path](int t) {
            for (const TVCBgmItemData &listed : songs)
                if (listed.GetUrl() == path && listed.duration_type == t)
                    return true;
            return false;
        };
        while (taken(type) || m_playListWidget->IsItemExists(path, type))
            ++type;
        song.duration_type = type;
        song.SetUrl(path, song.duration_type);
        int duration = 0;
        // Zeroed first because mi_free() below runs whether or not the file could be opened.
        media_info_t info = {};
        if (mi_open(&info, path.toUtf8().constData(), MI_OPEN_PROBE)) {
            // Tags are read for mp3 alone, whatever the case of the extension. Other formats get
            // the file name as title and "Unknown" as producer.
            if (path.right(3).toLower() == QLatin1String("mp3")) {
                song.title = QString::fromUtf8(mi_get_string(&info, "title"));
                song.producer = QString::fromUtf8(mi_get_string(&info, "artist"));
                song.has_cover = mi_get_bool(&info, "has_cover");
            }
            // Milliseconds become whole seconds, the unit FormatDuration is given elsewhere:
            // 185700 becomes 185. A file that could not be opened keeps 0 but is still added.
            duration = static_cast<int>(mi_get_int(&info, "duration") / 1000);
        }
        mi_free(&info);
        // Takes what follows the last slash: "D:/music/a.wav" gives "a.wav". With no slash
        // lastIndexOf() returns -1, so mid(0) keeps the whole string. The title must not stay
        // empty, since other methods here read an empty title as "no song".
        if (song.title.isEmpty())
            song.title = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        if (song.producer.isEmpty())
            song.producer = QStringLiteral("Unknown");
        song.SetDuration(song.duration_type, duration);
        song.is_local_file = true;
        songs.append(song);
    }
    OnAddCachePlayList(songs);
}

// Shared entry for local and library songs. The source receives them first, then the widget,
// because UpdatePlayListVisible asks the source and not the widget whether the list is empty.
void TVCBackgroundMusicView::OnAddCachePlayList(QVector<TVCBgmItemData> datas)
{
    OBSSource source = SourceOfItem(m_currentSceneItem);
    if (!source || datas.isEmpty())
        return;
    OBSDataArrayAutoRelease array = obs_data_array_create();
    for (TVCBgmItemData &song : datas) {
        // A song with a group gets that group's bundled picture, replacing a cover path it already
        // had. The loop runs by reference so that the widget, filled from datas below, gets the
        // same path.
        if (!song.group.isEmpty())
            song.cover_path = QStringLiteral(":/images/bgm/group-%1.png").arg(song.group.toLower());
        OBSDataAutoRelease entry = obs_data_create();
        FillItemSettings(entry, song);
        // Inserting at index 0 reverses the order: songs A, B, C are sent as C, B, A. The array
        // keeps its own reference to the entry, so the local one can be released on each pass.
        obs_data_array_insert(array, 0, entry);
    }
    OBSDataAutoRelease command = obs_data_create();
    obs_data_set_string(command, "method", "bgm_insert_playlist");
    obs_data_set_array(command, "play list", array);
    SendCommand(source, command);
    m_playListWidget->InsertFront(datas);
    UpdateLoadingRow(m_currentSourceName);
    UpdatePlayListVisible(m_currentSceneItem);
    SaveProject();
    EmitRefreshSourceProperty();
}

// Removes the row from the widget and the song from the source. Both have to agree before the
// refresh calls at the end, as UpdateLoadingRow reads the widget and UpdatePlayListVisible queries
// the source.
void TVCBackgroundMusicView::OnDelButtonClicked(TVCBgmItemData data)
{
    OBSSource source = SourceOfItem(m_currentSceneItem);
    if (data.title.isEmpty() || !source)
        return;
    tvc_ui_step(false, kModule, QStringLiteral("[%1] Del Button").arg(data.title).toUtf8().constData(), "Click",
                __FILE__, __LINE__);
    m_playListWidget->RemoveItem(data);
    // After the removal another row may have moved under a cursor that did not move, so its hover
    // status is set by hand.
    const QModelIndex under = m_playListWidget->indexAt(m_playListWidget->viewport()->mapFromGlobal(QCursor::pos()));
    if (under.isValid()) {
        m_playListWidget->SetRowData(under.row(), RowStatusHovered, TVCBgmItemViewModel::RowStatusRole);
        m_playListWidget->RepaintRow(under.row());
    }
    OBSDataAutoRelease command = obs_data_create();
    obs_data_set_string(command, "method", "bgm_remove");
    // URL and duration type go together, otherwise a second entry of the same file could not be
    // told apart. The type is sent as text.
    obs_data_set_string(command, "remove_url", data.GetUrl().toUtf8().constData());
    obs_data_set_string(command, "duration_type", QByteArray::number(data.duration_type).constData());
    SendCommand(source, command);
    UpdateLoadingRow(m_currentSourceName);
    UpdatePlayListVisible(m_currentSceneItem);
    SaveProject();
    EmitRefreshSourceProperty();
}

// The source does the move, and its resulting list replaces the rows, so the widget follows the
// order the source holds. Status and player display are rebuilt afterwards because the rows were
// replaced.
void TVCBackgroundMusicView::OnPlayListItemRowChanged(int srcIndex, int destIndex)
{
    OBSSource source = SourceOfItem(m_currentSceneItem);
    if (srcIndex == destIndex || !source)
        return;
    OBSDataAutoRelease command = obs_data_create();
    obs_data_set_string(command, "method", "bgm_row_changed");
    obs_data_set_int(command, "src_index", srcIndex);
    obs_data_set_int(command, "dest_index", destIndex);
    SendCommand(source, command);
    Query(source, command);
    m_playListWidget->SetAllData(TVCBgmItemData::ReadList(command));
    UpdateAllRowStatus();
    UpdatePlayerUI(m_currentSceneItem, false);
    UpdateLoadingRow(m_currentSourceName);
    SaveProject();
    EmitRefreshSourceProperty();
}

// Disabled songs and rows without a title are not played. The display is not touched here; it
// follows the media state events of the source.
void TVCBackgroundMusicView::OnPlayListItemDoublePressed(QModelIndex index)
{
    const TVCBgmItemData song = m_playListWidget->GetData(index);
    tvc_ui_step(false, kModule, QStringLiteral("[%1] music").arg(song.title).toUtf8().constData(), "DbClick",
                __FILE__, __LINE__);
    OBSSource source = SourceOfItem(m_currentSceneItem);
    if (!source || song.is_disable || song.title.isEmpty())
        return;
    tvc_info(false, kModule, __FILE__, __LINE__, 1, "switch to next music: %s", song.title.toUtf8().constData());
    SendPlayItem(source, song);
}

// m_loadingRow is a plain index and goes stale when rows are added or removed. If row 3 is playing
// and two songs are put in front, the current row becomes 5 and the index has to follow.
void TVCBackgroundMusicView::UpdateLoadingRow(const QString &name)
{
    if (name != m_currentSourceName)
        return;
    const int row = m_playListWidget->GetCurrentRow();
    OBSSource source = SourceByName(name);
    if (row < 0 || !source)
        return;
    switch (obs_source_media_get_state(source)) {
    case OBS_MEDIA_STATE_PLAYING:
        m_loadingRow = row;
        // While m_loading is set, a source that already reports playing is still shown as opening.
        m_playListWidget->SetMediaStatus(row, m_loading ? MediaStatusOpening : MediaStatusPlaying);
        break;
    case OBS_MEDIA_STATE_OPENING:
        m_loadingRow = row;
        m_playListWidget->SetMediaStatus(row, MediaStatusOpening);
        break;
    default:
        break;
    }
}

// Switches between the list and the empty-list frame by the source's own list. With no source the
// tabs are hidden too; with an empty list they stay, so songs can still be added.
void TVCBackgroundMusicView::UpdatePlayListVisible(qulonglong sceneItem)
{
    if (sceneItem != m_currentSceneItem)
        return;
    OBSSource source = SourceOfItem(sceneItem);
    if (!source) {
        m_tabWidget->hide();
        m_playListFrame->hide();
        m_noPlayListFrame->show();
        ResetPlayerUI();
        return;
    }
    OBSDataAutoRelease state = obs_data_create();
    Query(source, state);
    OBSDataArrayAutoRelease list = obs_data_get_array(state, "play list");
    if (list && obs_data_array_count(list) > 0) {
        m_noPlayListFrame->hide();
        m_playListFrame->show();
    } else {
        ResetPlayerUI();
        m_noPlayListFrame->show();
        m_playListFrame->hide();
    }
    m_tabWidget->show();
}

// Picks the cover in order: an existing file at the stored path, then the picture embedded in the
// song, fetched by the worker, then the default. Without a path or embedded picture the default is
// also stored, so the next call finds a path.
void TVCBackgroundMusicView::UpdateCover(const TVCBgmItemData &song)
{
    if (song.title.isEmpty())
        return;
    if (!song.cover_path.isEmpty()) {
        if (QFileInfo::exists(song.cover_path))
            m_coverLabel->SetCoverPath(song.cover_path);
        else if (song.has_cover)
            RequestCoverImage(song);
        else
            m_coverLabel->SetCoverPath(QString::fromLatin1(kDefaultCover));
        return;
    }
    if (song.has_cover) {
        RequestCoverImage(song);
        return;
    }
    m_coverLabel->SetCoverPath(QString::fromLatin1(kDefaultCover));
    TVCBgmItemData withDefault = song;
    withDefault.cover_path = QString::fromLatin1(kDefaultCover);
    UpdateCoverPath(withDefault);
}

// Does nothing until EnsureCoverWorker has run. The call is queued, so the picture is read on the
// worker's thread and comes back through OnPreviewImage.
void TVCBackgroundMusicView::RequestCoverImage(const TVCBgmItemData &song)
{
    if (m_coverWorker)
        QMetaObject::invokeMethod(m_coverWorker, "GetCoverImage", Qt::QueuedConnection, Q_ARG(TVCBgmItemData, song));
}

void TVCBackgroundMusicView::OnPreviewImage(QImage image, TVCBgmItemData song)
{
    // The answer arrives later, when another song may be current. Its picture is then dropped
    // instead of being shown for the wrong song.
    const TVCBgmItemData current = m_playListWidget->GetCurrentData();
    if (current.duration_type != song.duration_type || current.GetUrl() != song.GetUrl())
        return;
    if (image.isNull()) {
        m_coverLabel->SetCoverPath(QString::fromLatin1(kDefaultCover));
        song.cover_path = QString::fromLatin1(kDefaultCover);
        UpdateCoverPath(song);
        return;
    }
    m_coverLabel->SetCoverImage(image);
}

// Updates the row if the song is still listed, then the source's entry. Also the receiver of the
// cover worker's Finished signal.
void TVCBackgroundMusicView::UpdateCoverPath(TVCBgmItemData song)
{
    OBSSource source = SourceOfItem(m_currentSceneItem);
    if (!source)
        return;
    const int row = m_playListWidget->GetRow(song);
    if (row >= 0)
        m_playListWidget->SetRowData(row, song.cover_path, TVCBgmItemViewModel::CoverPathRole);
    OBSDataAutoRelease state = obs_data_create();
    Query(source, state);
    for (const TVCBgmItemData &entry : TVCBgmItemData::ReadList(state)) {
        if (entry.duration_type != song.duration_type || entry.GetUrl() != song.GetUrl())
            continue;
        // A stored path that still points to an existing file is kept; only an empty or dead one
        // is replaced. The loop ends at the first matching entry either way.
        if (entry.cover_path.isEmpty() || !QFileInfo::exists(entry.cover_path)) {
            OBSDataAutoRelease command = obs_data_create();
            obs_data_set_string(command, "method", "bgm_update_cover_path");
            obs_data_set_string(command, "music", song.GetUrl().toUtf8().constData());
            obs_data_set_string(command, "duration_type", QByteArray::number(song.duration_type).constData());
            obs_data_set_string(command, "cover_path", song.cover_path.toUtf8().constData());
            SendCommand(source, command);
        }
        break;
    }
}

bool TVCBackgroundMusicView::IsUrlInPlayList(const QString &url) const
{
    return m_playListWidget->IsUrlExists(url);
}

QVector<TVCBgmItemData> TVCBackgroundMusicView::GetPlayListDatas() const
{
    return m_playListWidget->GetAllData();
}
