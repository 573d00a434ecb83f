// The hardware configuration's session rules.
#include "base/config.h"

namespace DSP_NS {

const cfg_rule_record cfg_rules = {
    /*device_lists=*/true,
    /*profiler_log=*/false,
    /*macro_abort_text=*/"MACRO ABORTED",
    /*help_banner=*/"{     ----------------- DSP ZELT COMMANDS -----------------}",
    /*running_registers_stale=*/true,
};

}  // namespace DSP_NS
