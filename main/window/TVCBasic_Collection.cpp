// The scene-collection file of the main window.
#include "TVCBasic.h"
