// The simulator configuration's session rules.
#include "base/config.h"
#include "core/state_file.h"

namespace DSP_NS {

const cfg_rule_record cfg_rules = {
    /*device_lists=*/false,
    /*profiler_log=*/true,
    /*macro_abort_text=*/nullptr,
    /*help_banner=*/"{     -------------- DSP SIMULATOR COMMANDS --------------}",
    /*running_registers_stale=*/false,
    /*registers_read_from_target=*/false,
    /*overlay_skips_uncompared=*/true,
    /*bulk_transfers=*/false,
    /*load_progress=*/false,
    /*bytewide_load=*/false,
    /*state_extension=*/".sim",
    /*ring_per_device=*/true,
    /*execution_history=*/true,
    /*brings_up_devices=*/false,
    /*hardware_breakpoints=*/false,
    /*device_chain_forms=*/false,
    /*devices_run_together=*/true,
    /*shell_return_text=*/"To return to the simulator program, type EXIT\n",
    /*display_access_modes=*/true,
    /*link_version_line=*/false,
    /*working_mode_display=*/false,
};

// The layout of its state files.
const state_file_layout state_layout = {
    /*converter_line=*/0,
    /*stack_section=*/0,
    /*range_lists=*/4,
    /*stream_lists=*/4,
    /*stream_address=*/0,
    /*pins_and_history=*/1,
    /*paged_images=*/1,
    /*own_state=*/1,
    /*io_header=*/"io files and external memory",
    /*c_condition_breaks=*/1,
    /*stream_radix_top=*/5,
};

}  // namespace DSP_NS
