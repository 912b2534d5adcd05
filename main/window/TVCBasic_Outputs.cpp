// Streaming and recording in the main window.
#include "TVCBasic.h"
