// A device's life: what defining, selecting, resetting and releasing a
// device does to the device model and to every service's part of its
// debugger state.
#pragma once
#include "base/config.h"
#include "base/dbg_state.h"

namespace DSP_NS {

// Defines (or redefines) device n with the named model; 1 / 0.
int dev_define(int n, const char* model);
// Device n as dev_define makes it afresh with its model, in the records it
// has (a device that is redefined often spares their allocation); 1 / 0,
// and on 0 the device is incomplete: free it.
int dev_renew(int n);
// Frees device n and everything it owns; an undefined or out-of-range n is ignored.
void dev_free(int n);
// Closes the host files of a C library file table and frees it with its names.
void dev_close_cio_files(cio_file* files, int capacity);
// Makes device n current, defining (and on the hardware connecting) it on first use.
void dev_select(int n);
// Connects device n, asks whether it is in debug mode and sets its running
// flag from the answer, reading its registers when it is stopped; failures
// are reported. Leaves device n's instance and state current.
void dev_bring_up(int n);
// Resets the current device's debugger state, caches, pins and marks.
void dev_reset_state();
// Clears the state and sets its defaults for a freshly (re)defined device.
void dbg_state_reset(dbg_state* st);

}  // namespace DSP_NS
