#pragma once
// The keys, fixed texts, limits, state maps and platform lists that every deliverable uses to
// read and write channel records and launcher command lines, spelled once.

#include "libcommonutil_global.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The values are stored keys and names: their spelling (misspellings included) is relied on.
namespace channel_data {

// Keys of the channel record.
extern LIBCOMMONUTIL_API const QString g_channelUUID;
extern LIBCOMMONUTIL_API const QString g_data_type;
extern LIBCOMMONUTIL_API const QString g_channelStatus;
extern LIBCOMMONUTIL_API const QString g_channelUserStatus;
extern LIBCOMMONUTIL_API const QString g_channelComplexState;
extern LIBCOMMONUTIL_API const QString g_displayState;
extern LIBCOMMONUTIL_API const QString g_displayOrder;
extern LIBCOMMONUTIL_API const QString g_displayLine1;
extern LIBCOMMONUTIL_API const QString g_displayLine2;
extern LIBCOMMONUTIL_API const QString g_displayPlatformName;
extern LIBCOMMONUTIL_API const QString g_catogry;
extern LIBCOMMONUTIL_API const QString g_nickName;
extern LIBCOMMONUTIL_API const QString g_userName;
extern LIBCOMMONUTIL_API const QString g_userID;
extern LIBCOMMONUTIL_API const QString g_rtmpUserID;
extern LIBCOMMONUTIL_API const QString g_password;
extern LIBCOMMONUTIL_API const QString g_email;
extern LIBCOMMONUTIL_API const QString g_channelRtmpUrl;
extern LIBCOMMONUTIL_API const QString g_streamKey;
extern LIBCOMMONUTIL_API const QString g_isPresetRTMP;
extern LIBCOMMONUTIL_API const QString g_rtmpSeq;
extern LIBCOMMONUTIL_API const QString g_channelUrl;
extern LIBCOMMONUTIL_API const QString g_shareUrl;
extern LIBCOMMONUTIL_API const QString g_shareUrlTemp;
extern LIBCOMMONUTIL_API const QString g_callbackUrl;
extern LIBCOMMONUTIL_API const QString g_facebookUrl;
extern LIBCOMMONUTIL_API const QString g_twitterUrl;
extern LIBCOMMONUTIL_API const QString g_channelIcon;
extern LIBCOMMONUTIL_API const QString g_profileThumbnailUrl;
extern LIBCOMMONUTIL_API const QString g_userIconThumbnailUrl;
extern LIBCOMMONUTIL_API const QString g_userIconCachePath;
extern LIBCOMMONUTIL_API const QString g_userProfileImg;
extern LIBCOMMONUTIL_API const QString g_imageCache;
extern LIBCOMMONUTIL_API const QString g_imageSize;
extern LIBCOMMONUTIL_API const QString g_srcImage;
extern LIBCOMMONUTIL_API const QString g_viewers;
extern LIBCOMMONUTIL_API const QString g_totalViewers;
extern LIBCOMMONUTIL_API const QString g_likes;
extern LIBCOMMONUTIL_API const QString g_comments;
extern LIBCOMMONUTIL_API const QString g_viewersPix;
extern LIBCOMMONUTIL_API const QString g_likesPix;
extern LIBCOMMONUTIL_API const QString g_commentsPix;
extern LIBCOMMONUTIL_API const QString g_broadcastID;
extern LIBCOMMONUTIL_API const QString g_broadcastStatus;
extern LIBCOMMONUTIL_API const QString g_broadCastType;
extern LIBCOMMONUTIL_API const QString g_publishService;
extern LIBCOMMONUTIL_API const QString g_contentDetails;
extern LIBCOMMONUTIL_API const QString g_liveInfoPrefix;
extern LIBCOMMONUTIL_API const QString g_reocordStatus;
extern LIBCOMMONUTIL_API const QString g_scheduleList;
extern LIBCOMMONUTIL_API const QString g_selectedSchedule;
extern LIBCOMMONUTIL_API const QString g_subChannelId;
extern LIBCOMMONUTIL_API const QString g_channelHandler;
extern LIBCOMMONUTIL_API const QString g_handlerUUID;
extern LIBCOMMONUTIL_API const QString g_channelItem;
extern LIBCOMMONUTIL_API const QString g_channelWidget;
extern LIBCOMMONUTIL_API const QString g_isLeader;
extern LIBCOMMONUTIL_API const QString g_isPlatformEnabled;
extern LIBCOMMONUTIL_API const QString g_isUpdated;
extern LIBCOMMONUTIL_API const QString g_isUserAsked;
extern LIBCOMMONUTIL_API const QString g_persistentType;
extern LIBCOMMONUTIL_API const QString g_createTime;
extern LIBCOMMONUTIL_API const QString g_timeStamp;
extern LIBCOMMONUTIL_API const QString g_sortString;
extern LIBCOMMONUTIL_API const QString g_otherInfo;
extern LIBCOMMONUTIL_API const QString g_language;
extern LIBCOMMONUTIL_API const QString g_maxResults;
extern LIBCOMMONUTIL_API const QString g_errorType;
extern LIBCOMMONUTIL_API const QString g_errorTitle;
extern LIBCOMMONUTIL_API const QString g_errorString;
extern LIBCOMMONUTIL_API const QString g_authType;
extern LIBCOMMONUTIL_API const QString g_authStatusCode;
extern LIBCOMMONUTIL_API const QString g_appClientID;
extern LIBCOMMONUTIL_API const QString g_tokenType;
extern LIBCOMMONUTIL_API const QString g_refreshToken;
extern LIBCOMMONUTIL_API const QString g_expires_in;
extern LIBCOMMONUTIL_API const QString g_talvoState;
extern LIBCOMMONUTIL_API const QString g_talvoMatched;
extern LIBCOMMONUTIL_API const QString g_userZorbiCode;
extern LIBCOMMONUTIL_API const QString g_userZorbiSeq;
extern LIBCOMMONUTIL_API const QString g_zorbiNormalChannelName;
extern LIBCOMMONUTIL_API const QString g_zorbiProfileData;
extern LIBCOMMONUTIL_API const QString g_youtube_latency;
extern LIBCOMMONUTIL_API const QString g_statusPart;

// File names, resource paths and rich texts (%1 is a frame number, %L1 a localised count).
extern LIBCOMMONUTIL_API const QString g_channelCacheFile;
extern LIBCOMMONUTIL_API const QString g_channelSettingsFile;
extern LIBCOMMONUTIL_API const QString defaultSourcePath;
extern LIBCOMMONUTIL_API const QString g_comma;
extern LIBCOMMONUTIL_API const QString g_loadingPixPath;
extern LIBCOMMONUTIL_API const QString g_goliveLoadingPixPath;
extern LIBCOMMONUTIL_API const QString g_defaultHeaderIcon;
extern LIBCOMMONUTIL_API const QString g_defaultErrorIcon;
extern LIBCOMMONUTIL_API const QString g_defaultViewerIcon;
extern LIBCOMMONUTIL_API const QString g_defaultLikeIcon;
extern LIBCOMMONUTIL_API const QString g_defaultCommentsIcon;
extern LIBCOMMONUTIL_API const QString g_defaultRTMPAddButtonIcon;
extern LIBCOMMONUTIL_API const QString g_defualtPlatformIcon;
extern LIBCOMMONUTIL_API const QString g_defualtPlatformSmallIcon;
extern LIBCOMMONUTIL_API const QString g_twitchPlatformIcon;
extern LIBCOMMONUTIL_API const QString g_keltoTvViewersIcon;
extern LIBCOMMONUTIL_API const QString g_keltoTvLikeIcon;
extern LIBCOMMONUTIL_API const QString g_viewersHtml;
extern LIBCOMMONUTIL_API const QString g_likesHtml;

// The same text as g_shareUrl, for APIs that take a C string (dynamic property names).
extern LIBCOMMONUTIL_API const char SHARE_URL_KEY[10];

extern LIBCOMMONUTIL_API const int g_maxActiveChannels;
extern LIBCOMMONUTIL_API const int g_defaultExpiresSeconds;

// Not exported: each including deliverable holds its own copy.
const QString g_channelCode = QStringLiteral("channel_code");
const QString g_channelName = QStringLiteral("channel_name");
const QString g_accessToken = QStringLiteral("access_token");
const QString g_cookie = QStringLiteral("cookie");
const QString g_youtubePageID = QStringLiteral("youtubePageID");
const QString g_addChannelStep = QStringLiteral("Add Channel");
const QString g_updateChannelStep = QStringLiteral("Update Channel");
const QString g_removeChannelStep = QStringLiteral("Remove Channel");
const QString g_liveStep = QStringLiteral("Live Step");
const QString g_recordStep = QStringLiteral("Record Step");

// Log texts of the live and record states, keyed by the state number.
extern LIBCOMMONUTIL_API const QMap<int, QString> LiveStatesMap;
extern LIBCOMMONUTIL_API const QMap<int, QString> RecordStatesMap;

// Lists of platform display names.
extern LIBCOMMONUTIL_API const QStringList gDefaultPlatform;
extern LIBCOMMONUTIL_API const QStringList g_allPlatforms;
extern LIBCOMMONUTIL_API const QStringList g_exclusivePlatform;
extern LIBCOMMONUTIL_API const QStringList g_platformsToClearData;
extern LIBCOMMONUTIL_API const QStringList g_rehearsalingConfigEnabledList;

} // namespace channel_data

// Keys of a queued channel operation.
namespace channel_transactions_keys {

extern LIBCOMMONUTIL_API const QString g_CMDType;
extern LIBCOMMONUTIL_API const QString g_context;
extern LIBCOMMONUTIL_API const QString g_functions;
extern LIBCOMMONUTIL_API const QString g_taskName;
extern LIBCOMMONUTIL_API const QString g_taskParameters;
extern LIBCOMMONUTIL_API const QString g_taskQueue;

} // namespace channel_transactions_keys

// Launcher command-line prefixes and values, error-record keys and other shared values.
namespace shared_values {

extern LIBCOMMONUTIL_API const QString k_launcher_command_type;
extern LIBCOMMONUTIL_API const QString k_launcher_command_launcher;
extern LIBCOMMONUTIL_API const QString k_launcher_command_normal;
extern LIBCOMMONUTIL_API const QString k_launcher_command_restart;
extern LIBCOMMONUTIL_API const QString k_launcher_command_update;
extern LIBCOMMONUTIL_API const QString k_launcher_command_log_talvo_session;
extern LIBCOMMONUTIL_API const QString k_launcher_command_log_sub_talvo_session;
extern LIBCOMMONUTIL_API const QString k_launcher_command_restarted_session;
extern LIBCOMMONUTIL_API const QString k_launcher_command_log_process_ids;
extern LIBCOMMONUTIL_API const QString k_launcher_command_update_file;
extern LIBCOMMONUTIL_API const QString k_launcher_command_update_version;
extern LIBCOMMONUTIL_API const QString k_launcher_command_update_gcc;
extern LIBCOMMONUTIL_API const QString errorTitle;
extern LIBCOMMONUTIL_API const QString errorContent;
extern LIBCOMMONUTIL_API const QString errorTime;
extern LIBCOMMONUTIL_API const QString talvo_user_image_path;

// Exit code of a task program that crashed.
extern LIBCOMMONUTIL_API const int k_task_crash_return_code;

} // namespace shared_values
