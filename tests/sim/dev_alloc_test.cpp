// Out-of-memory paths of the device definition.
#include "hw/dev_alloc_cases.h"
