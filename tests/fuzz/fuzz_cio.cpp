// The target C library service's requests (what a program built with the
// target C library sends), one part after another, on device 0's host file
// table.
//   Every part is taken; a request is never left without an answer: once
//   the service waits for a new request again, an answer is ready (a read's
//   data, then its result).
//   A request answered with an error opens no descriptor.
//   The descriptors open are those of the table, and freeing the device
//   closes every one of them.
//
// Input: parts, each a count byte (0 to 31 words) and its words in three
// bytes each (big-endian). Names stay in a folder of the scratch folder:
// inputs with a word whose low byte is '/' are left out.
#include <filesystem>

#include "base/dbg_state.h"
#include "cdb/cio.h"
#include "fuzz/fuzz_env.h"
#include "model/device.h"

namespace {

using fuzz::check;
using namespace hw;

std::string folder;

int table_fds(const dbg_state* st) {
  int n = 0;
  for (int i = 0; i < st->cio_capacity; i++)
    if (st->cio_files[i].name && st->cio_files[i].host_fd >= 0) n++;
  return n;
}

// Takes the answer waiting for the target's receive; its result word.
uint32_t take_answer(dbg_state* st) {
  cio_words* r = &st->cio_receive_buffer;
  check(r->count >= 0 && r->count <= r->capacity, "an answer of more words than its buffer");
  uint32_t result = r->count > 0 ? r->words[0] : 0;
  r->ready = 0;
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init();
  folder = fuzz::dir() + "cio/";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::vector<uint32_t>> parts;
  for (size_t at = 0; at < size;) {
    size_t n = data[at++] % 32;
    std::vector<uint32_t> w;
    for (size_t i = 0; i < n && at + 3 <= size; i++, at += 3) {
      uint32_t word = uint32_t(data[at]) << 16 | uint32_t(data[at + 1]) << 8 | data[at + 2];
      if ((word & 0xff) == '/') return 0;
      w.push_back(word);
    }
    parts.push_back(w);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directory(folder, ec);
  snprintf(cur_inst->workdir, sizeof cur_inst->workdir, "%s", folder.c_str());
  dbg_state* st = dbg_state_table[0];
  const int base = fuzz::open_fds() - table_fds(st);
  for (const std::vector<uint32_t>& part : parts) {
    int before = fuzz::open_fds();
    cio_words* req = &st->cio_send_buffer;
    check(cio_buffer_reserve(req, int32_t(part.size()) + 1) == 1, "no room for a request");
    std::copy(part.begin(), part.end(), req->words);
    req->count = int32_t(part.size());
    req->ready = 1;
    check(cio_service_request(st) == 1, "a part was not taken");
    check(!req->ready, "a part was left waiting");
    bool answered = false;
    uint32_t result = 0;
    while (st->cio_receive_buffer.ready) {
      answered = true;
      result = take_answer(st);
      check(cio_service_request(st) == 1, "the rest of an answer was not given");
    }
    bool waiting = st->cio_state != CIO_IDLE;
    check(answered || waiting, "a request was left without an answer");
    if (answered && (result & 0xffffff) == 0xffffff && fuzz::open_fds() != before)
      fuzz::fail("a request answered with an error opened a descriptor", fuzz::open_fd_names());
    if (fuzz::open_fds() != base + table_fds(st))
      fuzz::fail("descriptors open that the table does not hold", fuzz::open_fd_names());
  }
  fuzz::fresh_device();
  if (fuzz::open_fds() != base) fuzz::fail("a freed device left descriptors open", fuzz::open_fd_names());
  return 0;
}
