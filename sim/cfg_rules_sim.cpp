// The simulator configuration's session rules.
#include "base/config.h"

namespace DSP_NS {

const cfg_rule_record cfg_rules = {
    /*device_lists=*/false,
    /*profiler_log=*/true,
    /*macro_abort_text=*/nullptr,
    /*help_banner=*/"{     -------------- DSP SIMULATOR COMMANDS --------------}",
    /*running_registers_stale=*/false,
};

}  // namespace DSP_NS
