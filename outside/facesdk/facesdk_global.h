// Export macro of the face SDK library.
#pragma once

#if defined(FACESDK_LIBRARY)
#define FACESDK_EXPORT __attribute__((visibility("default")))
#else
#define FACESDK_EXPORT
#endif
