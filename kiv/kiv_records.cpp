// Memory routines, record rings, copies and frees, and the fatal-error path.
#include "kiv/kiv.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_set>

namespace kiv {

// Allocates, copies and frees the records that describe operands, operations, instructions and
// blocks, and provides the path that ends the program on an error. Operand, operation and
// instruction records are taken from per-type rings, which fall back to the heap when empty or
// nearly full. Copying and freeing walk down a record's tree and stop at null or at a record
// marked shared, so a shared record keeps one identity and outlives its users. When kiv_malloc or
// the block allocator runs out of memory, control goes to kiv_fatal and exits, so their callers
// need no null test.
const char* const kiv_opcode_names[OP_UPPER_BOUND + 1] = {
  "LOWER_BOUND", "abs", "adc", "add", "addl", "addr", "and", "andi", "asl", "asr",
  "bchg", "bclr", "bset", "btst", "clr", "cmp", "cmpm", "debug", "dec", "div",
  "do", "enddo", "eor", "illegal", "inc", "j", "jclr", "jmp", "js", "jsclr",
  "jset", "jsr", "jsset", "lsl", "lsr", "lua", "update", "move", "mac", "macr",
  "mpy", "mpyr", "neg", "nop", "norm", "not", "or", "ori", "rep", "reset",
  "rnd", "rol", "ror", "rti", "rts", "sbc", "stop", "sub", "subl", "subr",
  "swi", "t", "tfr", "tst", "wait", "UPPER_BOUND"};

const char* const kiv_sub_op_names[SUB_UPPER_BOUND + 1] = {
  "LOWER_BOUND", "NO_SUB_OPR",
  "cc", "ge", "ne", "pl", "nn", "ec", "lc", "gt", "cs", "lt", "eq", "mi", "nr", "es", "ls", "le",
  "NO_PREC_PRINT", "CC_AS_INPUT", "NO_CC_UPDATE", "CC_UPDATE", "ROTATE", "LOGIC_SHIFT",
  "NEGATE_MULT", "UPPER_BOUND"};

// ---------------------------------------------------------------- errors

static void (*cleanup_fn)() = nullptr;

void kiv_set_cleanup(void (*fn)()) { cleanup_fn = fn; }

void kiv_die(int status) {
  int saved = errno;
  // The pointer is cleared before the call, so a cleanup that itself reaches kiv_die goes straight
  // to the exit instead of recursing.
  if (cleanup_fn) {
    void (*fn)() = cleanup_fn;
    cleanup_fn = nullptr;
    fn();
  }
  errno = saved;
  fflush(stderr);
  exit(status);
}

void kiv_put_quoted(const char* s, FILE* f) {
  // The tail comes to 80 - 40 - 3 = 37, so a cut text fills exactly 80 characters. A text of 100
  // characters keeps its first 40 and last 37 and loses the 23 between.
  constexpr size_t most = 80, head = 40, tail = most - head - 3;
  size_t n = strlen(s);
  if (n <= most) {
    fputs(s, f);
    return;
  }
  fwrite(s, 1, head, f);
  fputs("...", f);
  fwrite(s + n - tail, 1, tail, f);
}

void kiv_fatal(const char* fmt, const char* arg) {
  // Taken before the first write, since output to stderr may change errno and the reason printed
  // at the end would then be wrong.
  int saved = errno;
  fputs("kiv: ", stderr);
  // The message formats are ours; only %s is ever used, so substitute it
  // by hand and never hand user text to a format routine.
  for (const char* p = fmt; *p; ++p) {
    // Every %s receives the same argument, shortened if long, and a null argument prints as
    // nothing. A percent sign before another character is printed as it stands.
    if (p[0] == '%' && p[1] == 's') {
      kiv_put_quoted(arg ? arg : "", stderr);
      ++p;
    } else {
      fputc(*p, stderr);
    }
  }
  fputc('\n', stderr);
  if (saved != 0) fprintf(stderr, "the system error message is: %s\n", strerror(saved));
  kiv_die(1);
}

void kiv_internal_error(const char* what) {
  // An errno left by some earlier call has nothing to do with this failure. Zero makes kiv_fatal
  // leave out the system message.
  errno = 0;
  kiv_fatal("internal error: %s", what);
}

// ---------------------------------------------------------------- memory

long kiv_alloc_fail_after = -1;

static void out_of_memory() {
  errno = 0;
  kiv_fatal("out of memory", nullptr);
}

// Forces allocation failures on demand. A negative counter turns this off; 2 lets two calls
// succeed and fails the third and those after it, because the counter then stays at 0.
static bool alloc_should_fail() {
  if (kiv_alloc_fail_after < 0) return false;
  if (kiv_alloc_fail_after == 0) return true;
  --kiv_alloc_fail_after;
  return false;
}

void* kiv_malloc(size_t size) {
  // malloc(0) may return null, which would be mistaken for exhausted memory, so at least one byte
  // is requested.
  void* p = alloc_should_fail() ? nullptr : malloc(size ? size : 1);
  if (!p) out_of_memory();
  return p;
}

char* kiv_strdup(const char* s) {
  if (!s) return nullptr;
  size_t n = strlen(s) + 1;
  char* d = static_cast<char*>(kiv_malloc(n));
  memcpy(d, s, n);
  return d;
}

// Kept out of line: inlined into a release of a shared operand (which never
// frees, see kiv_operand_free) GCC's whole-program pass cannot see the
// shared flag and warns of freeing a static object.
[[gnu::noinline]] void kiv_free(void* p) { free(p); }

// Symbol texts are shared between copies of an expression and never freed
// one by one; interning keeps one copy per distinct name.
const char* kiv_intern(const char* s, size_t len) {
  // The pool is never destroyed, and set elements do not move when the table grows, so a returned
  // pointer stays valid until exit. Equal names yield the same pointer.
  static std::unordered_set<std::string>* pool = new std::unordered_set<std::string>();
  auto it = pool->emplace(s, len).first;
  return it->c_str();
}

// ---------------------------------------------------------------- rings

template <typename T, int N>
struct kiv_ring {
  // Free records wait in first-in, first-out order. The occupied slots are the count entries from
  // head onward, wrapping at N; the others hold nothing usable.
  T* slot[N];
  int head = 0, count = 0;
  T* take() {
    // Fresh heap memory is uninitialised and a reused record still has its old contents, so the
    // allocators below assign a blank value before handing it out.
    if (count == 0) return static_cast<T*>(kiv_malloc(sizeof(T)));
    T* r = slot[head];
    head = (head + 1) % N;
    --count;
    return r;
  }
  void give(T* r) {
    // The ring keeps at most N - 1 records, 255 for operands, and frees the surplus.
    if (count >= N - 1) {
      kiv_free(r);
      return;
    }
    // With N = 32, head 30 and count 3, the record goes into slot 33 % 32 = 1.
    slot[(head + count) % N] = r;
    ++count;
  }
};

static kiv_ring<kiv_operand, 256> operand_ring;
static kiv_ring<kiv_operation, 64> operation_ring;
static kiv_ring<kiv_instruction, 32> instruction_ring;

kiv_operand* kiv_operand_alloc() {
  kiv_operand* o = operand_ring.take();
  *o = kiv_operand{};
  return o;
}
// Gives back this record alone. An expression hanging from it is not followed; kiv_operand_free
// does that first.
void kiv_operand_release(kiv_operand* o) {
  if (o && !o->shared) operand_ring.give(o);
}
kiv_operation* kiv_operation_alloc() {
  kiv_operation* o = operation_ring.take();
  *o = kiv_operation{};
  o->subop = NO_SUB_OPR;
  return o;
}
void kiv_operation_release(kiv_operation* o) {
  if (o && !o->shared) operation_ring.give(o);
}
kiv_instruction* kiv_instruction_alloc() {
  kiv_instruction* i = instruction_ring.take();
  *i = kiv_instruction{};
  return i;
}
void kiv_instruction_release(kiv_instruction* i) {
  if (i && !i->shared) instruction_ring.give(i);
}

// ---------------------------------------------------------------- static operands

kiv_operand kiv_ccr_operand = {1, KIND_REG, RC_SINGLE, REG_CCR, nullptr, 0};
kiv_operand kiv_sticky_operand = {1, KIND_REG, RC_SINGLE, REG_STICKY, nullptr, 0};

// Builds the table on the first call and returns a pointer into it, so repeated calls for one
// register give the same operand. regno must lie between REG_SR and REG_MR, as it is used as an
// index unchecked.
kiv_operand* kiv_ctrl_operand(int regno) {
  static kiv_operand ctrl[REG_MR - REG_SR + 1];
  static bool init = false;
  if (!init) {
    for (int i = 0; i <= REG_MR - REG_SR; ++i)
      ctrl[i] = kiv_operand{1, KIND_REG, RC_SINGLE, REG_SR + i, nullptr, 0};
    init = true;
  }
  return &ctrl[regno - REG_SR];
}

kiv_operand* kiv_reg_operand(int regno, int cls) {
  kiv_operand* o = kiv_operand_alloc();
  o->kind = KIND_REG;
  o->cls = cls;
  o->regno = regno;
  return o;
}

kiv_expr* kiv_expr_new(int type) {
  kiv_expr* e = static_cast<kiv_expr*>(kiv_malloc(sizeof(kiv_expr)));
  *e = kiv_expr{};
  e->type = type;
  return e;
}

// ---------------------------------------------------------------- copies

kiv_expr* kiv_expr_copy(const kiv_expr* e) {
  if (!e) return nullptr;
  // The copy may therefore contain nodes of the original, and a change to a shared node shows in
  // both.
  if (e->shared) return const_cast<kiv_expr*>(e);
  kiv_expr* c = kiv_expr_new(e->type);
  *c = *e;
  // The assignment above copied the child pointers too. Each is now replaced by its own copy, or
  // both trees would free the same nodes.
  if (e->type == EX_REG) c->reg = kiv_operand_copy(e->reg);
  c->left = kiv_expr_copy(e->left);
  c->right = kiv_expr_copy(e->right);
  return c;
}

kiv_operand* kiv_operand_copy(kiv_operand* o) {
  if (!o || o->shared) return o;
  kiv_operand* c = kiv_operand_alloc();
  *c = *o;
  // A register operand keeps the pointer as assigned; kiv_operand_free skips it under the same
  // test, and the two must agree.
  if (o->kind != KIND_REG) c->expr = kiv_expr_copy(o->expr);
  return c;
}

kiv_operation* kiv_operation_copy(kiv_operation* o) {
  if (!o || o->shared) return o;
  kiv_operation* c = kiv_operation_alloc();
  *c = *o;
  for (int i = 0; i < o->n_out; ++i) c->out[i] = kiv_operand_copy(o->out[i]);
  for (int i = 0; i < o->n_in; ++i) c->in[i] = kiv_operand_copy(o->in[i]);
  return c;
}

kiv_instruction* kiv_instruction_copy(kiv_instruction* i) {
  if (!i || i->shared) return i;
  kiv_instruction* c = kiv_instruction_alloc();
  *c = *i;
  for (int k = 0; k < i->n_ops; ++k) c->ops[k] = kiv_operation_copy(i->ops[k]);
  return c;
}

// ---------------------------------------------------------------- frees

void kiv_expr_free(kiv_expr* e) {
  if (!e || e->shared) return;
  if (e->type == EX_REG) kiv_operand_free(e->reg);
  kiv_expr_free(e->left);
  kiv_expr_free(e->right);
  kiv_free(e);
}

void kiv_operand_free(kiv_operand* o) {
  if (!o || o->shared) return;
  if (o->kind != KIND_REG) kiv_expr_free(o->expr);
  kiv_operand_release(o);
}

void kiv_operation_free(kiv_operation* o) {
  if (!o || o->shared) return;
  for (int i = 0; i < o->n_out; ++i) kiv_operand_free(o->out[i]);
  for (int i = 0; i < o->n_in; ++i) kiv_operand_free(o->in[i]);
  kiv_operation_release(o);
}

void kiv_instruction_free(kiv_instruction* i) {
  if (!i || i->shared) return;
  for (int k = 0; k < i->n_ops; ++k) kiv_operation_free(i->ops[k]);
  kiv_instruction_release(i);
}

kiv_block* kiv_block_new() {
  kiv_block* b = new (std::nothrow) kiv_block();
  if (!b) out_of_memory();
  return b;
}

void kiv_block_free(kiv_block* b) {
  if (!b || b->shared) return;
  // Instructions go back through their ring, but the block came from new and so has to end with
  // delete.
  for (int k = 0; k < b->count; ++k) kiv_instruction_free(b->ins[k]);
  delete b;
}

}  // namespace kiv
