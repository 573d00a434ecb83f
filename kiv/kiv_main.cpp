/*
 * Hands the command line to kiv_main, whose result becomes the exit status.
 */
#include "kiv/kiv.h"

int main(int argc, char** argv) { return kiv::kiv_main(argc, argv); }
