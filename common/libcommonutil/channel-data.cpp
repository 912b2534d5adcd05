#include "channel-data.h"

// One static initialisation pass, in the order of the header: g_allPlatforms is built from
// gDefaultPlatform, which is defined before it.

namespace channel_data {

const QString g_channelUUID = QStringLiteral("channel_uuid");
const QString g_data_type = QStringLiteral("data_type");
const QString g_channelStatus = QStringLiteral("channel_status");
const QString g_channelUserStatus = QStringLiteral("user_status");
const QString g_channelComplexState = QStringLiteral("complex_state");
const QString g_displayState = QStringLiteral("display_state");
const QString g_displayOrder = QStringLiteral("display_order");
const QString g_displayLine1 = QStringLiteral("display_line1");
const QString g_displayLine2 = QStringLiteral("display_line2");
const QString g_displayPlatformName = QStringLiteral("display_platform_name");
const QString g_catogry = QStringLiteral("catogry");
const QString g_nickName = QStringLiteral("display_name");
const QString g_userName = QStringLiteral("user_name");
const QString g_userID = QStringLiteral("user_id");
const QString g_rtmpUserID = QStringLiteral("user_id");
const QString g_password = QStringLiteral("password");
const QString g_email = QStringLiteral("email");
const QString g_channelRtmpUrl = QStringLiteral("rtmp_url");
const QString g_streamKey = QStringLiteral("stream_key");
const QString g_isPresetRTMP = QStringLiteral("isPresetRTMP");
const QString g_rtmpSeq = QStringLiteral("rtmpSeq");
const QString g_channelUrl = QStringLiteral("channel_url");
const QString g_shareUrl = QStringLiteral("share_url");
const QString g_shareUrlTemp = QStringLiteral("share_url_temp");
const QString g_callbackUrl = QStringLiteral("callback_url");
const QString g_facebookUrl = QStringLiteral("facebook_url");
const QString g_twitterUrl = QStringLiteral("twitter_url");
const QString g_channelIcon = QStringLiteral("channel_icon");
const QString g_profileThumbnailUrl = QStringLiteral("profile_thumbnail_url");
const QString g_userIconThumbnailUrl = QStringLiteral("usr_icon_thumbnail_url");
const QString g_userIconCachePath = QStringLiteral("user_icon_cache_path");
const QString g_userProfileImg = QStringLiteral("userProfileImg");
const QString g_imageCache = QStringLiteral("image_cache");
const QString g_imageSize = QStringLiteral("image_size");
const QString g_srcImage = QStringLiteral("src_image");
const QString g_viewers = QStringLiteral("views");
const QString g_totalViewers = QStringLiteral("total_viewers");
const QString g_likes = QStringLiteral("likes");
const QString g_comments = QStringLiteral("comments");
const QString g_viewersPix = QStringLiteral("viewers_pix");
const QString g_likesPix = QStringLiteral("likes_pix");
const QString g_commentsPix = QStringLiteral("comments_pix");
const QString g_broadcastID = QStringLiteral("broadcast_id");
const QString g_broadcastStatus = QStringLiteral("broadcast_staus");
const QString g_broadCastType = QStringLiteral("broadcastType");
const QString g_publishService = QStringLiteral("publishService");
const QString g_contentDetails = QStringLiteral("contentDetails");
const QString g_liveInfoPrefix = QStringLiteral("live status:");
const QString g_reocordStatus = QStringLiteral("record_status");
const QString g_scheduleList = QStringLiteral("schedule_list");
const QString g_selectedSchedule = QStringLiteral("selected_schedule");
const QString g_subChannelId = QStringLiteral("sub_channel_id");
const QString g_channelHandler = QStringLiteral("handler");
const QString g_handlerUUID = QStringLiteral("hanlder_uuid");
const QString g_channelItem = QStringLiteral("channel_item");
const QString g_channelWidget = QStringLiteral("channel_widget");
const QString g_isLeader = QStringLiteral("is_leader");
const QString g_isPlatformEnabled = QStringLiteral("is_platform_enabled");
const QString g_isUpdated = QStringLiteral("is_updated");
const QString g_isUserAsked = QStringLiteral("is_user_asked");
const QString g_persistentType = QStringLiteral("persistent");
const QString g_createTime = QStringLiteral("created_at");
const QString g_timeStamp = QStringLiteral("time_stamp");
const QString g_sortString = QStringLiteral("sort_string");
const QString g_otherInfo = QStringLiteral("other_info");
const QString g_language = QStringLiteral("language");
const QString g_maxResults = QStringLiteral("maxResults");
const QString g_errorType = QStringLiteral("error_type");
const QString g_errorTitle = QStringLiteral("error_title");
const QString g_errorString = QStringLiteral("error_string");
const QString g_authType = QStringLiteral("authu_type");
const QString g_authStatusCode = QStringLiteral("auth_status_code");
const QString g_appClientID = QStringLiteral("app_client_id");
const QString g_tokenType = QStringLiteral("token_type");
const QString g_refreshToken = QStringLiteral("refresh_token");
const QString g_expires_in = QStringLiteral("expires_in");
const QString g_talvoState = QStringLiteral("talvo_state");
const QString g_talvoMatched = QStringLiteral("talvo_matched");
const QString g_userZorbiCode = QStringLiteral("user_code");
const QString g_userZorbiSeq = QStringLiteral("user_seq");
const QString g_zorbiNormalChannelName = QStringLiteral("zorbiNormalChannelName");
const QString g_zorbiProfileData = QStringLiteral("zorbiProfileData");
const QString g_youtube_latency = QStringLiteral("youtube_latency");
const QString g_statusPart = QStringLiteral("status");

const QString g_channelCacheFile = QStringLiteral("channel_cache.dat");
const QString g_channelSettingsFile = QStringLiteral("channels_settings.dat");
const QString defaultSourcePath = QStringLiteral(":/Configs/DefaultResources");
const QString g_comma = QStringLiteral(",");
const QString g_loadingPixPath = QStringLiteral(":/images/loading-%1.svg");
const QString g_goliveLoadingPixPath = QStringLiteral(":/images/black-loading-%1.svg");
const QString g_defaultHeaderIcon = QStringLiteral(":/images/img-setting-profile-blank.svg");
const QString g_defaultErrorIcon = QStringLiteral(":/images/thumb-error.svg");
const QString g_defaultViewerIcon = QStringLiteral(":/images/ic-liveend-view.svg");
const QString g_defaultLikeIcon = QStringLiteral(":/images/ic-liveend-like.svg");
const QString g_defaultCommentsIcon = QStringLiteral(":/images/reply-icon.svg");
const QString g_defaultRTMPAddButtonIcon = QStringLiteral(":/images/DefaultChannels/btn-mych-custom-rtmp-normal.svg");
const QString g_defualtPlatformIcon = QStringLiteral(":/images/img-rtmp-profile.svg");
const QString g_defualtPlatformSmallIcon = QStringLiteral(":/images/ic-rtmp-small.svg");
const QString g_twitchPlatformIcon = QStringLiteral(":/images/img-twich-profile.svg");
const QString g_keltoTvViewersIcon = QStringLiteral(":/images/ic-view-keltotv.svg");
const QString g_keltoTvLikeIcon = QStringLiteral(":/images/ic-like-zorbi.svg");
const QString g_viewersHtml = QStringLiteral("<p><img border=\"0\" src=\":/images/ic-liveend-view.svg\"/> %L1</p>");
const QString g_likesHtml = QStringLiteral("<p><img src=\":/images/ic-liveend-like.svg\"/> %L1</p>");

const char SHARE_URL_KEY[10] = "share_url";

const int g_maxActiveChannels = 6;
const int g_defaultExpiresSeconds = 3500;

const QMap<int, QString> LiveStatesMap = {
    {0, QStringLiteral("ReadyState( user can set channel )")},
    {1, QStringLiteral("BroadcastGo (stream is in prepare step ,checking channels status )")},
    {2, QStringLiteral("CanBroadcastState ( user set selected channels live information )")},
    {3, QStringLiteral("StreamStarting ( stream is starting , try send message to server )")},
    {4, QStringLiteral("StreamStarted ( stream started successfull )")},
    {5, QStringLiteral("StopBroadcastGo( check if stopping )")},
    {6, QStringLiteral("CanBroadcastStop ( check if server can stop )")},
    {7, QStringLiteral("StreamStopping ( send message to server and waiting for output stopping signal)")},
    {8, QStringLiteral("StreamStopped ( stream has been stopped, output stopped )")},
    {9, QStringLiteral("StreamEnd (stream stopped successfull )")},
};

const QMap<int, QString> RecordStatesMap = {
    {0, QStringLiteral("RecordReady( user can set record information )")},
    {1, QStringLiteral("CanRecord (check if record setting is ok )")},
    {2, QStringLiteral("RecordStarting (record is starting , try start output )")},
    {3, QStringLiteral("RecordStarted (record started successfull)")},
    {4, QStringLiteral("RecordStopGo (check if record can be stopped )")},
    {5, QStringLiteral("RecordStopping (record is stopping , and waiting for output stopping signal )")},
    {6, QStringLiteral("RecordStopped( record stopped successfull )")},
};

const QStringList gDefaultPlatform = {
    QStringLiteral("Twitch"),
    QStringLiteral("YouTube"),
    QStringLiteral("Facebook"),
    QStringLiteral("Kelto Shopping LIVE"),
    QStringLiteral("KELTO TV"),
    QStringLiteral("ZORBI"),
    QStringLiteral("CIRKLO"),
    QStringLiteral("afreecaTV"),
    QStringLiteral("Custom RTMP"),
};
const QStringList g_allPlatforms = gDefaultPlatform + QStringList{QStringLiteral("pondo space"), QStringLiteral("Tova")};
const QStringList g_exclusivePlatform = {
    QStringLiteral("Tova"),
    QStringLiteral("ZORBI"),
    QStringLiteral("Kelto Shopping LIVE"),
};
const QStringList g_platformsToClearData = {
    QStringLiteral("YouTube"),
    QStringLiteral("CIRKLO"),
    QStringLiteral("ZORBI"),
    QStringLiteral("KELTO TV"),
    QStringLiteral("Facebook"),
    QStringLiteral("Kelto Shopping LIVE"),
};
const QStringList g_rehearsalingConfigEnabledList = {
    QStringLiteral("Kelto Shopping LIVE"),
};

} // namespace channel_data

namespace channel_transactions_keys {

const QString g_CMDType = QStringLiteral("cmd_type");
const QString g_context = QStringLiteral("context");
const QString g_functions = QStringLiteral("functions");
const QString g_taskName = QStringLiteral("task_name");
const QString g_taskParameters = QStringLiteral("parameters");
const QString g_taskQueue = QStringLiteral("task_queue");

} // namespace channel_transactions_keys

namespace shared_values {

const QString k_launcher_command_type = QStringLiteral("--from-type=");
const QString k_launcher_command_launcher = QStringLiteral("launcher");
const QString k_launcher_command_normal = QStringLiteral("normal-start");
const QString k_launcher_command_restart = QStringLiteral("restart");
const QString k_launcher_command_update = QStringLiteral("update");
const QString k_launcher_command_log_talvo_session = QStringLiteral("--log-talvo-session=");
const QString k_launcher_command_log_sub_talvo_session = QStringLiteral("--log-talvo-sub-session=");
const QString k_launcher_command_restarted_session = QStringLiteral("--log-restarted-talvo-session=");
const QString k_launcher_command_log_process_ids = QStringLiteral("--log-process-ids=");
const QString k_launcher_command_update_file = QStringLiteral("--update-file-url=");
const QString k_launcher_command_update_version = QStringLiteral("--update--version=");
const QString k_launcher_command_update_gcc = QStringLiteral("--gcc=");
const QString errorTitle = QStringLiteral("location");
const QString errorContent = QStringLiteral("context");
const QString errorTime = QStringLiteral("timestamp");
const QString talvo_user_image_path = QStringLiteral("user/talvoThumbnail.png");

const int k_task_crash_return_code = 2;

} // namespace shared_values
