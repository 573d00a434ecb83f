// Opening the link at start-up: the address text is tried as a converter
// interface first; when that gives no working converter link it is the
// board's hexadecimal io base. The choice holds for the program's life.

#include "base/session.h"
#include "link/board.h"
#include "link/cc_client.h"
#include "model/target.h"
#include "link/tgt_control.h"

namespace DSP_NS {

int tgt_open_link(const char* address) {
  tgt_link_cc = 0;
  if (cc_select_interface(address) != CC_OK) {
    // The board's opening refuses a text that is not a hexadecimal base
    // (also a named interface that failed), rather than driving ports at 0.
    return hib_open_link(address);
  }
  tgt_link_cc = 1;
  if (!ses_shared_ring) ses_shared_ring = ses_ring_create();
  if (!ses_shared_ring) return 0;
  tgt_set_timeout(1);
  tgt_set_chain_position(0, 0, 0, 0);
  tgt_set_chain_length(0, 0, 1);
  return 1;
}

void tgt_close_link() {
  cc_disconnect();
  hib_close_link();
}

}  // namespace DSP_NS
