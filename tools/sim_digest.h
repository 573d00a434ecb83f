// The state of every simulated device as a few lines of hashes, for the
// differential test of the engine's fast paths: the same program run with
// them off and on must give the same lines at every batch end and stop.
#pragma once
#include <cstdio>
#include <string>

namespace sim {

// The lines of every defined device: its counters and pc in the clear, then
// a hash each of its core words, register groups (rows, words and marks),
// signal words and pins, memory, and debugger state (counters, history,
// access rings, the profiler's counts). A napping model is brought up to
// date first, as any look at its registers does.
std::string sim_digest_lines();

// From now on, the lines after every batch of the run drivers go to out,
// each group of them headed by the batch's number and whether the run
// stopped there.
void sim_digest_install(FILE* out);

}  // namespace sim
