#pragma once
// The version of this installation, as every program of it reports it. It lives in one small
// library (libtvcversion.so): the build stamps it with its version, and scripts/package.sh stamps
// the packaged copy with the package's.

#ifdef __cplusplus
extern "C" {
#endif

const char *tvc_version_text(void);

#ifdef __cplusplus
}
#endif
