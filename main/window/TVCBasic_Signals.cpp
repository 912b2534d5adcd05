// The libobs signal handlers of the main window.
#include "TVCBasic.h"
