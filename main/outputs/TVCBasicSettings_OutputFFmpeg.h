#pragma once
// The FFmpeg muxers and encoders the custom FFmpeg recording offers, listed from libavformat
// and libavcodec. Records are linked lists in av_mallocz memory; every accessor answers 0 or
// null (2 for the media type) when given no record.

#include <QMetaType>
#include <QString>

struct MuxerInfo;
struct EncoderInfo;

// libavformat's network layer, for muxers writing to a URL.
void InitFFmpegNetwork();

// Muxers in iteration order, device outputs left out.
MuxerInfo *ListMuxers();
void FreeMuxerList(MuxerInfo *list);
const MuxerInfo *MuxerNext(const MuxerInfo *muxer);
const char *MuxerName(const MuxerInfo *muxer);
const char *MuxerLongName(const MuxerInfo *muxer);
const char *MuxerMimeType(const MuxerInfo *muxer);
const char *MuxerExtensions(const MuxerInfo *muxer);
int MuxerDefaultAudioCodec(const MuxerInfo *muxer);
int MuxerDefaultVideoCodec(const MuxerInfo *muxer);
bool MuxerHasAudio(const MuxerInfo *muxer);
bool MuxerHasVideo(const MuxerInfo *muxer);
// The encoder name of the muxer's default codec of media type (0 audio, 1 video); the muxer's
// own name when that codec has no encoder; null for no codec.
const char *MuxerDefaultEncoderName(const MuxerInfo *muxer, int mediaType);

// The encoders the muxer can carry (every encoder when ignoreCompat), by codec descriptor order.
EncoderInfo *ListMuxerEncoders(const MuxerInfo *muxer, bool ignoreCompat);
void FreeEncoderList(EncoderInfo *list);
const EncoderInfo *EncoderNext(const EncoderInfo *encoder);
const char *EncoderName(const EncoderInfo *encoder);
const char *EncoderLongName(const EncoderInfo *encoder);
int EncoderCodecId(const EncoderInfo *encoder);
bool EncoderIsAlias(const EncoderInfo *encoder);
const char *EncoderBaseName(const EncoderInfo *encoder);
// 0 audio, 1 video, 2 anything else.
int EncoderMediaType(const EncoderInfo *encoder);

// Item data of the format combo.
struct FormatDesc {
    QString name;
    QString mimeType;
    const MuxerInfo *desc = nullptr;
    FormatDesc() = default;
    FormatDesc(const char *name_, const char *mimeType_, const MuxerInfo *desc_)
        : name(QString::fromUtf8(name_)), mimeType(QString::fromUtf8(mimeType_)), desc(desc_)
    {
    }
};
Q_DECLARE_METATYPE(FormatDesc)

// Item data of the codec combos; the "disabled" item has no name and id 0.
struct CodecDesc {
    QString name;
    int id = 0;
    CodecDesc() = default;
    CodecDesc(const char *name_, int id_) : name(QString::fromUtf8(name_)), id(id_) {}
};
Q_DECLARE_METATYPE(CodecDesc)
