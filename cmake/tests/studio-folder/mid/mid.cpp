#include "mid.h"

#include "low.h"

int midValue()
{
    return lowValue() + 1;
}
