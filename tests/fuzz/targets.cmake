# One line per fuzz target: its name (tests/fuzz/fuzz_NAME.cpp, seeds in
# tests/fuzz/corpus/NAME) and the libraries it links. The fuzz build makes
# the programs from these lines, the test build their smoke runs.
dsp_fuzz_target(lod_text fuzz_env_hw)
dsp_fuzz_target(lod_object fuzz_env_hw)
dsp_fuzz_target(state_file fuzz_env_hw)
dsp_fuzz_target(iof fuzz_env_hw)
dsp_fuzz_target(asm_line fuzz_env_hw)
dsp_fuzz_target(expr fuzz_env_hw)
dsp_fuzz_target(cmd_line fuzz_env_hw)
dsp_fuzz_target(kiv kivlib)
dsp_fuzz_target(cc_packet fuzz_env_hw)
dsp_fuzz_target(cc_tcp fuzz_env_hw)
dsp_fuzz_target(cc_client fuzz_env_hw)
dsp_fuzz_target(cdb_coff fuzz_env_hw cld_writer)
dsp_fuzz_target(cexpr fuzz_env_hw cld_writer)
dsp_fuzz_target(state_sim fuzz_env_sim)
dsp_fuzz_target(cio fuzz_env_hw)
dsp_fuzz_target(sim_streams fuzz_env_sim)
