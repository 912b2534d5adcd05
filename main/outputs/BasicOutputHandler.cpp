#include "BasicOutputHandler.h"
