#include "high.h"

#include "mid.h"

#ifdef HIGH_INCLUDES_LOW
#include "low.h"
#endif

int highValue()
{
    return midValue() + 1;
}
