#pragma once
// The launcher link library: both ends of the link between the launcher and the studio.

#include "Mainproc.h"
#include "Subproc.h"
