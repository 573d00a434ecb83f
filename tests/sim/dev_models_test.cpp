// The built-in models and device instances of this configuration.
#include "hw/dev_instance_cases.h"
#include "hw/dev_table_cases.h"
