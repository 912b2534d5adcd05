#pragma once
// The output settings a profile stores, named once: the sections and keys of its basic.ini that
// the output modes read, the encoder files beside it, and typed reads of the values that folders
// other than the outputs use. The names are the stored ones; a profile written before reads the
// same. It sits in the hub because the configuration's upgrade and the resolution guide, below
// the outputs, read it too.

#include <QString>

#include <obs.h>
#include <util/config-file.h>

namespace ProfileOutput {

// basic.ini's sections.
inline constexpr char kOutput[] = "Output";
inline constexpr char kSimpleOutput[] = "SimpleOutput";
inline constexpr char kAdvOut[] = "AdvOut";

// [Output] Mode: "Simple" or "Advanced".
inline constexpr char kMode[] = "Mode";
inline constexpr char kAdvancedMode[] = "Advanced";

// The advanced mode's encoder settings, JSON files in the profile's folder.
inline constexpr char kStreamEncoderFile[] = "streamEncoder.json";
inline constexpr char kRecordEncoderFile[] = "recordEncoder.json";

} // namespace ProfileOutput

// The keys of [SimpleOutput], each spelled as it is stored.
namespace SimpleOutputKey {
inline constexpr char FilePath[] = "FilePath";
inline constexpr char FileNameWithoutSpace[] = "FileNameWithoutSpace";
inline constexpr char RecFormat[] = "RecFormat";
inline constexpr char VBitrate[] = "VBitrate";
inline constexpr char ABitrate[] = "ABitrate";
inline constexpr char UseAdvanced[] = "UseAdvanced";
inline constexpr char EnforceBitrate[] = "EnforceBitrate";
inline constexpr char Preset[] = "Preset";
inline constexpr char NVENCPreset[] = "NVENCPreset";
inline constexpr char QSVPreset[] = "QSVPreset";
inline constexpr char AMDPreset[] = "AMDPreset";
inline constexpr char x264Settings[] = "x264Settings";
inline constexpr char StreamEncoder[] = "StreamEncoder";
inline constexpr char RecEncoder[] = "RecEncoder";
inline constexpr char RecQuality[] = "RecQuality";
inline constexpr char RecRB[] = "RecRB";
inline constexpr char RecRBTime[] = "RecRBTime";
inline constexpr char RecRBSize[] = "RecRBSize";
inline constexpr char RecRBPrefix[] = "RecRBPrefix";
inline constexpr char RecRBSuffix[] = "RecRBSuffix";
inline constexpr char TrackIndex[] = "TrackIndex";
inline constexpr char MuxerCustom[] = "MuxerCustom";
} // namespace SimpleOutputKey

// The keys of [AdvOut] that folders other than the outputs read or write, each spelled as it is
// stored ("Track1Bitrate" to "Track6Bitrate" are formed from the track's number).
namespace AdvOutKey {
inline constexpr char ApplyServiceSettings[] = "ApplyServiceSettings";
inline constexpr char Encoder[] = "Encoder";
inline constexpr char FFABitrate[] = "FFABitrate";
inline constexpr char FFAudioMixes[] = "FFAudioMixes";
inline constexpr char FFAudioTrack[] = "FFAudioTrack";
inline constexpr char FFExtension[] = "FFExtension";
inline constexpr char FFFilePath[] = "FFFilePath";
inline constexpr char FFIgnoreCompat[] = "FFIgnoreCompat";
inline constexpr char FFOutputToFile[] = "FFOutputToFile";
inline constexpr char FFURL[] = "FFURL";
inline constexpr char FFUseRescale[] = "FFUseRescale";
inline constexpr char FFVBitrate[] = "FFVBitrate";
inline constexpr char FFVGOPSize[] = "FFVGOPSize";
inline constexpr char ImmersiveTrackIndex[] = "ImmersiveTrackIndex";
inline constexpr char Pre22_1Settings[] = "Pre22.1Settings";
inline constexpr char RecEncoder[] = "RecEncoder";
inline constexpr char RecFilePath[] = "RecFilePath";
inline constexpr char RecFormat[] = "RecFormat";
inline constexpr char RecRB[] = "RecRB";
inline constexpr char RecRBSize[] = "RecRBSize";
inline constexpr char RecRBTime[] = "RecRBTime";
inline constexpr char RecTrackIndex[] = "RecTrackIndex";
inline constexpr char RecTracks[] = "RecTracks";
inline constexpr char RecType[] = "RecType";
inline constexpr char RecUseRescale[] = "RecUseRescale";
inline constexpr char TrackImmersiveBitrate[] = "TrackImmersiveBitrate";
inline constexpr char TrackIndex[] = "TrackIndex";
inline constexpr char TrackStereoBitrate[] = "TrackStereoBitrate";
inline constexpr char UseRescale[] = "UseRescale";
} // namespace AdvOutKey

// Typed reads of a profile's basic.ini; a null profile reads as empty.
namespace ProfileOutput {

// [Output] Mode is "Advanced" (in any case).
bool IsAdvanced(config_t *profile);
// The stream's video bit rate in kb/s: [SimpleOutput] VBitrate in the simple mode, the stream
// encoder file's "bitrate" in the advanced one (files as GetDataFromJsonFile reads them).
int StreamVideoBitrate(config_t *profile);
// Where recordings go: [SimpleOutput] FilePath, or in the advanced mode [AdvOut] FFFilePath for
// the FFmpeg recording type and RecFilePath otherwise.
QString RecordingFolder(config_t *profile);

} // namespace ProfileOutput

// The libobs data of the JSON file of that name in the current profile's folder; an empty data
// object when the path cannot be formed, the file cannot be read or is not JSON. The caller
// releases it.
obs_data_t *GetDataFromJsonFile(const char *file);
// The same for the profile of that main window.
obs_data_t *GetDataFromJsonFile(class TVCMainWindow *main, const char *file);
