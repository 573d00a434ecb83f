// The hardware configuration's session rules.
#include "base/config.h"
#include "core/state_file.h"

namespace DSP_NS {

const cfg_rule_record cfg_rules = {
    /*device_lists=*/true,
    /*profiler_log=*/false,
    /*macro_abort_text=*/"MACRO ABORTED",
    /*help_banner=*/"{     ----------------- DSP ZELT COMMANDS -----------------}",
    /*running_registers_stale=*/true,
    /*registers_read_from_target=*/true,
    /*overlay_skips_uncompared=*/false,
    /*bulk_transfers=*/true,
    /*load_progress=*/true,
    /*bytewide_load=*/true,
    /*state_extension=*/".borv",
    /*ring_per_device=*/false,
    /*execution_history=*/false,
    /*brings_up_devices=*/true,
    /*hardware_breakpoints=*/true,
    /*device_chain_forms=*/true,
    /*devices_run_together=*/false,
    /*shell_return_text=*/"To return to the ZELT program, type EXIT\n",
    /*display_access_modes=*/false,
    /*link_version_line=*/true,
    /*working_mode_display=*/true,
};

// The layout of its state files.
const state_file_layout state_layout = {
    /*converter_line=*/1,
    /*stack_section=*/1,
    /*range_lists=*/2,
    /*stream_lists=*/2,
    /*stream_address=*/1,
    /*pins_and_history=*/0,
    /*paged_images=*/0,
    /*own_state=*/0,
    /*io_header=*/"io files",
    /*c_condition_breaks=*/0,
    /*stream_radix_top=*/4,
};

}  // namespace DSP_NS
