// kiv checked by running it: a block of assembly and kiv's rewrite of it
// are assembled with the debugger's one-line assembler and run in the
// simulator engine (a 81022) from the same random registers and memory;
// both must leave every register, every flag and every data word alike.
// Test-side only: kiv itself links nothing of the simulator.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kivsim {

// Where a block runs: its program from P:$100 on, its data in X, Y and P
// $00-$FF (one image of random words per checker, compared whole).
constexpr uint32_t PROG = 0x100, PROG_END = 0x200, DATA_END = 0x100;
// The name that stands for the address after the block in jumps and loops;
// the checker writes that address in its place.
constexpr const char* END_LABEL = "kivend";

// The random start state of one check, made from a seed: accumulators and
// data registers with edge values among them, address registers pointing
// into the data (linear, modulo, reverse carry), flags and scaling mode,
// interrupts masked; and random data (the checker makes its image so).
struct start_state {
  uint32_t a[3], b[3], x0, x1, y0, y1;
  uint32_t r[8], n[8], m[8];
  uint32_t sr, la, lc;
  uint32_t mem[3][DATA_END];  // X, Y, P
  void make(uint64_t seed);
};

class checker {
 public:
  checker();   // defines the device (one checker at a time)
  ~checker();
  checker(const checker&) = delete;
  checker& operator=(const checker&) = delete;

  // Checks a rewrite: "" when both run alike, else what differs (or which
  // line does not assemble, or which run did not reach its end), with both
  // programs. Lines that are comments or empty are skipped.
  std::string check(const std::vector<std::string>& original, const std::vector<std::string>& rewritten,
                    uint64_t seed);

  // Blocks whose rewrite assembled to other words than the original and was
  // therefore run; those whose words were the same need no run.
  long runs = 0, same_words = 0;

 private:
  struct program {
    std::vector<uint32_t> words;
    std::vector<uint32_t> addr_of_line;
    uint32_t end = 0;
  };
  struct snapshot {
    uint32_t regs[40];
    uint32_t mem[3][DATA_END];
  };
  void define();  // the device, fresh, with the data image
  std::string assemble(const std::vector<std::string>& lines, program& p);
  std::string run(const program& p, const start_state& s, snapshot& out);
  int group_[40], row_[40], pc_group_ = 0, pc_row_ = 0;
  uint32_t loaded_ = 0;  // words of the program area written by the last run
  uint32_t image_[3][DATA_END];   // the data every run starts from
  bool polluted_ = false;          // the last run wrote outside the data
};

// kiv's rewrite of a block, in process (the block loop of the kiv program
// on the block's text). Loop markers come back as empty lines.
std::vector<std::string> kiv_rewrite(const std::vector<std::string>& lines);

// kiv's rewrite of many blocks by one run of a kiv program (a build of
// another version): the blocks go into one file, each after a label line,
// which ends kiv's block; the output is cut at the same labels. Empty when
// the program fails or its output cannot be cut.
std::vector<std::vector<std::string>> kiv_rewrite_batch(const std::string& kiv_program,
                                                        const std::vector<std::vector<std::string>>& blocks,
                                                        const std::string& scratch_dir);

// kiv's blocks of a text as pairs of instruction lines, before and after
// kiv, ready for the checker: each symbol stands for a data address ($80),
// a jump's or loop's target for END_LABEL, and a block's last instruction
// is left out when it is a barrier (jumps, loops, rep and the like end a
// block in both versions; the state they see is the one compared). Blocks
// that load address registers or modifiers from data, write control
// registers or program memory, or name registers the checker's start state
// cannot make safe are left out; *skipped counts them.
struct block_pair {
  std::vector<std::string> original, rewritten;
};
std::vector<block_pair> kiv_text_blocks(const std::string& text, int* skipped);

}  // namespace kivsim
