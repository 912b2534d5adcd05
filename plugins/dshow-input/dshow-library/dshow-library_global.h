#pragma once
// Export macro of the capture library (symbols are hidden unless marked).

#if defined(DSHOW_LIBRARY)
#define DSHOW_EXPORT __attribute__((visibility("default")))
#else
#define DSHOW_EXPORT
#endif
