// Line scanner: cuts one line of assembly text into tokens by the longest-match
// rule; of two rules matching the same length the earlier one wins, so
// keywords beat identifiers and a lone h is skipped as a blank.
#include <cstring>

#include "kiv/kiv.h"

namespace kiv {

// Turns one line into a token array in a single pass from left to right, trying its rules in a
// fixed order at each position. Whole words go to the keyword lookup, which fills in register or
// opcode fields from the tables; words it does not know become interned identifiers. A number that
// does not fit or a skipped h does not stop the scan, but makes the result false and withholds the
// closing T_END. The loop flag outlives the line: one marker comment sets it and the other clears
// it.
int kiv_loop_flag = 0;

namespace {

struct keyword {
  const char* text;
  int cls;
  int a, b;  // registers: number and size class; mnemonics: opcode and sub-operation
};

// Plain keywords: registers, control registers, the move family and the
// mnemonics without condition suffixes.
const keyword keywords[] = {
  {"a", T_ACC, 0, RC_ACC}, {"b", T_ACC, 3, RC_ACC}, {"ab", T_ACC, 0, RC_AB}, {"ba", T_ACC, 0, RC_BA},
  {"x", T_XY_PAIR, 6, RC_PAIR}, {"y", T_XY_PAIR, 8, RC_PAIR},
  {"x0", T_XY_REG, 6, RC_SINGLE}, {"x1", T_XY_REG, 7, RC_SINGLE},
  {"y0", T_XY_REG, 8, RC_SINGLE}, {"y1", T_XY_REG, 9, RC_SINGLE},
  {"a0", T_ACC_PART, 0, RC_SINGLE}, {"a1", T_ACC_PART, 1, RC_SINGLE}, {"a2", T_ACC_PART, 2, RC_SINGLE},
  {"b0", T_ACC_PART, 3, RC_SINGLE}, {"b1", T_ACC_PART, 4, RC_SINGLE}, {"b2", T_ACC_PART, 5, RC_SINGLE},
  {"a10", T_ACC_PART, 0, RC_PAIR}, {"b10", T_ACC_PART, 3, RC_PAIR},
  {"n", T_N_REG, 11, RC_SINGLE},
  {"sr", T_CTRL_REG, REG_SR, 0}, {"omr", T_CTRL_REG, REG_OMR, 0}, {"sp", T_CTRL_REG, REG_SP, 0},
  {"ssh", T_CTRL_REG, REG_SSH, 0}, {"ssl", T_CTRL_REG, REG_SSL, 0}, {"la", T_CTRL_REG, REG_LA, 0},
  {"lc", T_CTRL_REG, REG_LC, 0}, {"ccr", T_CTRL_REG, REG_CCR, 0}, {"er", T_CTRL_REG, REG_ER, 0},
  {"ier", T_CTRL_REG, REG_IER, 0}, {"mr", T_CTRL_REG, REG_MR, 0},
  {"move", T_MOVE, 0, 0}, {"movec", T_MOVE, 0, 0}, {"movei", T_MOVE, 0, 0},
  {"movem", T_MOVE, 0, 0}, {"movep", T_MOVE, 0, 0}, {"moves", T_MOVE, 0, 0},
  {"add", T_ADD_OP, OP_ADD, NO_SUB_OPR}, {"sub", T_ADD_OP, OP_SUB, NO_SUB_OPR},
  {"adc", T_ADC_OP, OP_ADC, CC_AS_INPUT}, {"sbc", T_ADC_OP, OP_SBC, CC_AS_INPUT},
  {"abs", T_UNARY_OP, OP_ABS, NO_SUB_OPR}, {"asl", T_UNARY_OP, OP_ASL, NO_SUB_OPR},
  {"asr", T_UNARY_OP, OP_ASR, NO_SUB_OPR}, {"clr", T_UNARY_OP, OP_CLR, NO_SUB_OPR},
  {"dec", T_UNARY_OP, OP_DEC, NO_SUB_OPR}, {"inc", T_UNARY_OP, OP_INC, NO_SUB_OPR},
  {"neg", T_UNARY_OP, OP_NEG, NO_SUB_OPR}, {"rnd", T_UNARY_OP, OP_RND, CC_AS_INPUT},
  {"lsl", T_UNARY_OP, OP_LSL, LOGIC_SHIFT}, {"lsr", T_UNARY_OP, OP_LSR, LOGIC_SHIFT},
  {"rol", T_UNARY_OP, OP_ROL, ROTATE}, {"ror", T_UNARY_OP, OP_ROR, ROTATE},
  {"tst", T_TST_OP, OP_TST, NO_SUB_OPR},
  {"cmp", T_CMP_OP, OP_CMP, NO_SUB_OPR}, {"cmpm", T_CMP_OP, OP_CMPM, NO_SUB_OPR},
  {"div", T_DIV_OP, OP_DIV, NO_SUB_OPR}, {"not", T_NOT_OP, OP_NOT, NO_SUB_OPR},
  {"and", T_LOGIC_OP, OP_AND, NO_SUB_OPR}, {"eor", T_LOGIC_OP, OP_EOR, NO_SUB_OPR},
  {"or", T_LOGIC_OP, OP_OR, NO_SUB_OPR},
  {"mac", T_MULT_OP, OP_MAC, NO_SUB_OPR}, {"macr", T_MULT_OP, OP_MACR, NO_SUB_OPR},
  {"mpy", T_MULT_OP, OP_MPY, NO_SUB_OPR}, {"mpyr", T_MULT_OP, OP_MPYR, NO_SUB_OPR},
  {"addl", T_ADDL_OP, OP_ADDL, NO_SUB_OPR}, {"addr", T_ADDL_OP, OP_ADDR, NO_SUB_OPR},
  {"subl", T_ADDL_OP, OP_SUBL, NO_SUB_OPR}, {"subr", T_ADDL_OP, OP_SUBR, NO_SUB_OPR},
  {"tfr", T_TFR_OP, OP_TFR, NO_SUB_OPR},
  {"jclr", T_BITJUMP_OP, OP_JCLR, NO_SUB_OPR}, {"jsclr", T_BITJUMP_OP, OP_JSCLR, NO_SUB_OPR},
  {"jset", T_BITJUMP_OP, OP_JSET, NO_SUB_OPR}, {"jsset", T_BITJUMP_OP, OP_JSSET, NO_SUB_OPR},
  {"btst", T_BTST_OP, OP_BTST, NO_SUB_OPR},
  {"bchg", T_BITOP_OP, OP_BCHG, NO_SUB_OPR}, {"bclr", T_BITOP_OP, OP_BCLR, NO_SUB_OPR},
  {"bset", T_BITOP_OP, OP_BSET, NO_SUB_OPR},
  {"do", T_DO_OP, OP_DO, NO_SUB_OPR},
  {"jmp", T_JUMP_OP, OP_JMP, NO_SUB_OPR}, {"jsr", T_JUMP_OP, OP_JSR, NO_SUB_OPR},
  {"lua", T_LUA_OP, OP_LUA, NO_SUB_OPR},
  {"andi", T_IMMLOGIC_OP, OP_ANDI, NO_SUB_OPR}, {"ori", T_IMMLOGIC_OP, OP_ORI, NO_SUB_OPR},
  {"norm", T_NORM_OP, OP_NORM, NO_SUB_OPR}, {"rep", T_REP_OP, OP_REP, NO_SUB_OPR},
  {"debug", T_NOOPERAND_OP, OP_DEBUG, NO_SUB_OPR}, {"enddo", T_NOOPERAND_OP, OP_ENDDO, NO_SUB_OPR},
  {"illegal", T_NOOPERAND_OP, OP_ILLEGAL, NO_SUB_OPR}, {"nop", T_NOOPERAND_OP, OP_NOP, NO_SUB_OPR},
  {"reset", T_NOOPERAND_OP, OP_RESET, NO_SUB_OPR}, {"rti", T_NOOPERAND_OP, OP_RTI, NO_SUB_OPR},
  {"rts", T_NOOPERAND_OP, OP_RTS, NO_SUB_OPR}, {"stop", T_NOOPERAND_OP, OP_STOP, NO_SUB_OPR},
  {"swi", T_NOOPERAND_OP, OP_SWI, NO_SUB_OPR}, {"wait", T_NOOPERAND_OP, OP_WAIT, NO_SUB_OPR},
};

// Mnemonic stems that take a condition suffix.
const keyword cond_stems[] = {
  {"t", T_TCC_OP, OP_T, 0}, {"j", T_JUMP_OP, OP_J, 0}, {"js", T_JUMP_OP, OP_JS, 0},
  {"debug", T_NOOPERAND_OP, OP_DEBUG, 0},
};

// Condition suffixes; hs and lo are other spellings of cc and cs.
const struct { const char* text; int sub; } cond_suffixes[] = {
  {"cc", CC_CC}, {"ge", CC_GE}, {"ne", CC_NE}, {"pl", CC_PL}, {"nn", CC_NN}, {"ec", CC_EC},
  {"lc", CC_LC}, {"gt", CC_GT}, {"cs", CC_CS}, {"lt", CC_LT}, {"eq", CC_EQ}, {"mi", CC_MI},
  {"nr", CC_NR}, {"es", CC_ES}, {"ls", CC_LS}, {"le", CC_LE}, {"hs", CC_CC}, {"lo", CC_CS},
};

// The word is a slice of the line without a terminator, so lengths are compared first. This also
// keeps a mere prefix such as mov from matching move.
bool word_is(const char* w, size_t len, const char* k) {
  return strlen(k) == len && memcmp(w, k, len) == 0;
}

bool is_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
bool is_blank_rule(char c) { return c == ' ' || c == '\t' || c == '\v' || c == 'h'; }
// Returns -1 for a character that is not a hex digit, which is how the scanner finds the end of a
// hex number.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads digits in a base as a signed 32-bit value; false when it does not fit.
bool read_number(const char* s, size_t n, int base, int32_t* v) {
  // A sign is never part of the digits, so the value only grows. Testing after each digit keeps
  // the 64-bit sum far from overflow: $7fffffff is accepted, $80000000 is refused, and on refusal
  // the target is left unwritten.
  int64_t acc = 0;
  for (size_t i = 0; i < n; ++i) {
    acc = acc * base + hex_digit(s[i]);
    if (acc > INT32_MAX) return false;
  }
  *v = static_cast<int32_t>(acc);
  return true;
}

const char loop_beg[] = ";;;;kiv:loop_beg";
const char loop_end[] = ";;;;kiv:loop_end";

}  // namespace

// Looks the word up in the plain table, then as a numbered register, then as a stem with a
// condition suffix. Returns the token class, or 0 with the token untouched. Matching is
// case-sensitive, so MOVE is no keyword.
int kiv_scan_keyword(const char* w, size_t len, kiv_token* t) {
  for (const keyword& k : keywords) {
    if (!word_is(w, len, k.text)) continue;
    t->cls = k.cls;
    // The control register rows hold 0 in their second number, so the size class is supplied here.
    if (k.cls == T_CTRL_REG) {
      t->regno = k.a;
      t->rcls = RC_SINGLE;
    } else if (k.cls >= T_ACC && k.cls <= T_M_REG) {
      t->regno = k.a;
      t->rcls = k.b;
    } else {
      t->opcode = k.a;
      t->subop = k.b;
    }
    return k.cls;
  }
  // r0-r7, n0-n7, m0-m7
  if (len == 2 && (w[0] == 'r' || w[0] == 'n' || w[0] == 'm') && w[1] >= '0' && w[1] <= '7') {
    int k = w[1] - '0';
    t->cls = w[0] == 'r' ? T_R_REG : w[0] == 'n' ? T_N_REG : T_M_REG;
    t->regno = w[0] == 'r' ? kiv_reg_r(k) : w[0] == 'n' ? kiv_reg_n(k) : kiv_reg_m(k);
    t->rcls = RC_SINGLE;
    return t->cls;
  }
  for (const keyword& s : cond_stems) {
    size_t sl = strlen(s.text);
    // Each suffix has two letters, so the length picks out the stem: jscc has four, which rules
    // out j and leaves js with cc. The test also keeps both comparisons inside the word.
    if (len != sl + 2 || memcmp(w, s.text, sl) != 0) continue;
    for (const auto& c : cond_suffixes) {
      if (memcmp(w + sl, c.text, 2) != 0) continue;
      t->cls = s.cls;
      t->opcode = s.a;
      t->subop = c.sub;
      return t->cls;
    }
  }
  return 0;
}

// Tokens go into toks from index 0 and their number into count; entries beyond that are leftovers
// from longer lines. On false, count still covers the tokens cut so far.
bool kiv_scan_line(const char* s, size_t len, std::vector<kiv_token>& toks, int* count) {
  int n = 0;
  bool ok = true;
  size_t p = 0;
  bool hash = false;  // a '#' waits for the token it stands before
  // The token array is kept from line to line, so it only grows.
  auto push = [&](int cls) -> kiv_token* {
    if (static_cast<size_t>(n) >= toks.size()) toks.emplace_back();
    // The pointer holds until the next push, which may move the array. Fields not reset here, such
    // as num, can keep values from an earlier line, so they have meaning only for classes that set
    // them.
    kiv_token* t = &toks[n++];
    t->cls = cls;
    t->text.clear();
    t->ident = nullptr;
    t->hash = hash;
    hash = false;
    return t;
  };
  while (p < len) {
    char c = s[p];
    size_t rest = len - p;
    if (c == ';') {
      // The markers are tested before the general comment rule, which would otherwise take them.
      // Whatever follows a marker on the line is dropped.
      if (rest >= sizeof loop_beg - 1 && memcmp(s + p, loop_beg, sizeof loop_beg - 1) == 0) {
        kiv_loop_flag = 1;
        push(T_EOL);
        break;
      }
      if (rest >= sizeof loop_end - 1 && memcmp(s + p, loop_end, sizeof loop_end - 1) == 0) {
        kiv_loop_flag = 0;
        push(T_EOL);
        break;
      }
      if (kiv_token* t = push(T_COMMENT)) t->text.assign(s + p, rest).push_back('\n');
      break;
    }
    if (c == '#') {
      // No token is made for the sign itself. The flag survives blanks, so both #5 and # 5 mark
      // the number.
      hash = true;
      ++p;
      continue;
    }
    if (c == '\b') {
      // Unlike the loop markers, this does not end the scan; the rest of the line is still cut
      // into tokens.
      push(T_EOL);
      ++p;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '.' || c == '\v') {
      // A directive: optional blanks and tabs, '.', a lower-case letter.
      size_t q = p;
      while (q < len && (s[q] == ' ' || s[q] == '\t')) ++q;
      // The directive takes the rest of the line, including the blanks before the dot. A dot
      // before anything but a lower-case letter, as in .5, becomes a token of its own.
      if (q + 1 < len && s[q] == '.' && s[q + 1] >= 'a' && s[q + 1] <= 'z') {
        if (kiv_token* t = push(T_DIRECTIVE)) t->text.assign(s + p, rest).push_back('\n');
        break;
      }
      if (c == '.') {
        push('.');
        ++p;
        continue;
      }
    }
    if (is_blank_rule(c)) {
      size_t q = p;
      bool has_h = false;
      while (q < len && is_blank_rule(s[q])) has_h |= s[q++] == 'h';
      size_t ident_len = 0;
      if (c == 'h')
        while (p + ident_len < len && is_ident_char(s[p + ident_len])) ++ident_len;
      // The longer match wins and a tie goes to the blank. For high the blank run is 1 and the
      // identifier 4, so the word survives; for hh both are 2, so it is skipped and the line
      // fails. A run that starts with a space takes a following h as well, so a space before high
      // also fails the line.
      if (ident_len <= q - p) {
        // A skipped h would make a symbol named h vanish: the line is kept
        // verbatim instead.
        if (has_h) ok = false;
        p = q;
        continue;
      }
    }
    if (c == '$') {
      size_t q = p + 1;
      while (q < len && hex_digit(s[q]) >= 0) ++q;
      // Without a hex digit after it, the dollar sign stands as a single-character token.
      if (q == p + 1) {
        push('$');
        ++p;
        continue;
      }
      kiv_token* t = push(T_NUMBER);
      if (t && !read_number(s + p + 1, q - p - 1, 16, &t->num)) ok = false;
      p = q;
      continue;
    }
    if (c >= '0' && c <= '9') {
      size_t q = p + 1;
      int base = 10;
      // A leading zero selects octal, so 017 gives 15. The digit run stops at 8 or 9, which makes
      // 08 two numbers, 0 and 8.
      if (c == '0') {
        base = 8;
        while (q < len && s[q] >= '0' && s[q] <= '7') ++q;
      } else {
        while (q < len && s[q] >= '0' && s[q] <= '9') ++q;
      }
      kiv_token* t = push(T_NUMBER);
      if (t && !read_number(s + p, q - p, base, &t->num)) ok = false;
      p = q;
      continue;
    }
    if (is_ident_start(c)) {
      size_t q = p;
      while (q < len && is_ident_char(s[q])) ++q;
      // Must come before the keyword lookup, which would report x or y as a register pair. The
      // colon is consumed with the letter.
      if (q == p + 1 && q < len && s[q] == ':' && (c == 'x' || c == 'y' || c == 'l' || c == 'p')) {
        push(c == 'x' ? T_XMEM : c == 'y' ? T_YMEM : c == 'l' ? T_LMEM : T_PMEM);
        p = q + 1;
        continue;
      }
      // The lookup fills a temporary because the class is needed before a slot can be pushed.
      // Copying the four fields afterwards also overwrites what the reused slot held.
      kiv_token tmp;
      int cls = kiv_scan_keyword(s + p, q - p, &tmp);
      kiv_token* t = push(cls ? cls : T_IDENT);
      if (t) {
        t->regno = tmp.regno;
        t->rcls = tmp.rcls;
        t->opcode = tmp.opcode;
        t->subop = tmp.subop;
        if (!cls) t->ident = kiv_intern(s + p, q - p);
      }
      p = q;
      continue;
    }
    // A character no rule takes serves as its own class. The cast keeps bytes above 127 from
    // turning negative where char is signed.
    push(static_cast<unsigned char>(c));
    ++p;
  }
  if (ok) push(T_END);
  *count = n;
  return ok;
}

}  // namespace kiv
