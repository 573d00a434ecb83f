/* A transport library that lacks the do_command entry: the client must
   refuse it. */
__attribute__((visibility("default"))) int nuvlink_version(void) { return 1; }
