// The C expression scanner and parser: the text between the braces is read
// into tokens (keywords, constants in the target's word format, registers,
// names resolved in the C scopes of the program counter) and parsed by
// recursive descent into a tree whose operator nodes are typed as they are
// built. Nesting is bounded, so hostile texts fail with a message instead of
// exhausting the stack.
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/dsp_value.h"
#include "cdb/cdb.h"
#include "cdb/cdb_expr.h"
#include "cdb/cdb_scope.h"
#include "cdb/coff.h"

namespace DSP_NS {

namespace {

// ------------------------------------------------------------ scanner

struct scanner_state {
  // Set by cdb_check_expression_text without the braces; everything below indexes into this copy,
  // never into the caller's string.
  std::string text;     // between the braces
  size_t pos = 0;
  // Offset of the last token read, with the opening brace at 0, so the first character of text is
  // 1.
  int error_column = 0;
  std::string token;    // text of the last token
  // Also holds a register's name without its dollar sign. The next name overwrites it, so the
  // parser must use it before it calls next().
  std::string word;     // an identifier's name
  // Null for tokens that carry no value, and also when building the value failed; the parser tells
  // the two apart by the token kind.
  cdb_node* node = nullptr;  // the token's semantic value
};
// The one scanner state, shared by cdb_lex, the parser and the error column, so only one text can
// be parsed at a time.
scanner_state sc;
cdb_node* parse_root = nullptr;

struct keyword {
  const char* name;
  int32_t token;
};
// In name order, for the binary search.
const keyword keywords[] = {
    {"accum", TK_ACCUM},       {"auto", TK_AUTO},         {"break", TK_BREAK},
    {"case", TK_CASE},         {"char", TK_CHAR},         {"const", TK_CONST},
    {"continue", TK_CONTINUE}, {"default", TK_DEFAULT},   {"do", TK_DO},
    {"double", TK_DOUBLE},     {"else", TK_ELSE},         {"enum", TK_ENUM},
    {"extern", TK_EXTERN},     {"float", TK_FLOAT},       {"for", TK_FOR},
    {"frac", TK_FRAC},         {"goto", TK_GOTO},         {"if", TK_IF},
    {"int", TK_INT},           {"long", TK_LONG},         {"register", TK_REGISTER},
    {"return", TK_RETURN},     {"short", TK_SHORT},       {"signed", TK_SIGNED},
    {"sizeof", TK_SIZEOF},     {"static", TK_STATIC},     {"struct", TK_STRUCT},
    {"switch", TK_SWITCH},     {"typedef", TK_TYPEDEF},   {"union", TK_UNION},
    {"unsigned", TK_UNSIGNED}, {"void", TK_VOID},         {"volatile", TK_VOLATILE},
    {"while", TK_WHILE},
};

// Returns 0 for a word that is not in the table. The search compares with strcmp, so a new keyword
// must go in at its sorted place or lookups start to miss.
int32_t keyword_token(const std::string& w) {
  auto it = std::lower_bound(std::begin(keywords), std::end(keywords), w,
                             [](const keyword& k, const std::string& s) { return strcmp(k.name, s.c_str()) < 0; });
  return it != std::end(keywords) && w == it->name ? it->token : 0;
}

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Only for characters that is_hex accepts. Setting bit 0x20 folds upper case to lower: 'B' is
// 0x42, becomes 0x62 and gives 11.
int hex_value(int c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// Reads past the end give 0, which no character class accepts, so the scanning loops stop there
// and lookahead needs no bounds checks.
char at(size_t i) { return i < sc.text.size() ? sc.text[i] : 0; }

// Length of an integer suffix (l, u, lu, ul in either case) at i.
size_t int_suffix(size_t i, bool* l, bool* u) {
  *l = *u = false;
  size_t n = 0;
  // Two letters at most, each kind once: "ul" gives 2, while "ll" gives 1 and leaves the second l
  // to the next token.
  for (; n < 2; n++) {
    char c = char(at(i + n) | 0x20);
    if (c == 'l' && !*l) *l = true;
    else if (c == 'u' && !*u) *u = true;
    else break;
  }
  return n;
}

// Length of a floating constant at i (0 when there is none).
size_t float_length(size_t i) {
  size_t j = i, whole = 0, frac = 0;
  while (is_digit(at(j))) j++, whole++;
  bool dot = at(j) == '.';
  if (dot) {
    j++;
    while (is_digit(at(j))) j++, frac++;
    // A point needs a digit on at least one side: "1." and ".5" pass, a lone "." does not.
    if (whole == 0 && frac == 0) return 0;
  } else if (whole == 0) {
    return 0;
  }
  bool exponent = false;
  // The exponent is taken only when a digit follows the e and its optional sign. In "1.5e+" the
  // length stays 3 and the e is left for the next token.
  if ((at(j) | 0x20) == 'e') {
    size_t k = j + 1;
    if (at(k) == '+' || at(k) == '-') k++;
    if (is_digit(at(k))) {
      while (is_digit(at(k))) k++;
      j = k;
      exponent = true;
    }
  }
  // Plain digits belong to the integer path, so "12" and even "1f" return 0 here.
  if (!dot && !exponent) return 0;
  char s = char(at(j) | 0x20);
  if (s == 'f' || s == 'l') j++;
  return j - i;
}

// The constant's value in two target words of the family's width.
cdb_node* integer_constant(size_t start, size_t end, int base, bool decimal, bool l, bool u) {
  uint64_t lo = 0, hi = 0, mask = cdb_fam.data_mask;
  int bits = cdb_fam.word_bits;
  // Schoolbook multiplication in two words, with the carry of the low word moving into the high
  // one. With 16-bit words 0x12345 reaches lo 0x1234, then lo 0x12345, whose carry makes hi 1 and
  // leaves lo 0x2345. Bits beyond two words are dropped without a message.
  for (size_t i = start; i < end; i++) {
    lo = lo * uint64_t(base) + uint64_t(hex_value(sc.text[i]));
    hi = hi * uint64_t(base) + (lo >> bits);
    lo &= mask;
    hi &= mask;
  }
  // The smallest fitting type is picked first. With 16-bit words 0x8000 becomes T_UINT because hex
  // and octal may turn unsigned, but decimal 32768 moves up to T_LONG, or to T_ULONG on the 710
  // family.
  uint32_t type;
  if (hi != 0)
    type = (hi & cdb_fam.sign_bit) ? T_ULONG : T_LONG;
  else if (lo & cdb_fam.sign_bit)
    type = !decimal ? T_UINT : cdb_fam_is(710) ? T_ULONG : T_LONG;
  else
    type = T_INT;
  // A suffix can only add to what the value demanded, never narrow it: with 16-bit words 32768u is
  // already T_LONG from its size and ends as T_ULONG.
  bool is_long = l || type == T_LONG || type == T_ULONG;
  bool is_unsigned = u || type == T_UINT || type == T_ULONG;
  type = is_long ? (is_unsigned ? T_ULONG : T_LONG) : (is_unsigned ? T_UINT : T_INT);
  cdb_node* n = cdb_leaf_node(type);
  if (!n) return nullptr;
  n->value->words[0] = uint32_t(lo);
  n->value->words[1] = uint32_t(hi);
  return n;
}

cdb_node* float_constant(size_t start, size_t len) {
  size_t digits = len;
  char s = char(at(start + len - 1) | 0x20);
  // Only f selects T_FLOAT; a constant ending in l gets T_DOUBLE, the same as one without a
  // suffix.
  bool single = s == 'f';
  if (s == 'f' || s == 'l') digits--;
  double d = 0;
  const char* b = sc.text.data() + start;
  auto r = std::from_chars(b, b + digits, d, std::chars_format::general);
  // from_chars checks only the range of double, so an f constant needs its own test: 1e39f is a
  // valid double but does not fit a float.
  if (r.ec != std::errc() || (single && std::fabs(d) > FLT_MAX)) {
    cdb_user_error("float constant exceeds range");
    return nullptr;
  }
  cdb_node* n = cdb_leaf_node(single ? T_FLOAT : T_DOUBLE);
  if (!n) return nullptr;
  cdb_value* v = n->value;
  if (single) v->fval = float(d);
  v->dval = d;
  // The host double stays in dval in every case. Families with their own float format get the
  // converted form as well, other families a host float, and the 710 has fval set only for an f
  // constant.
  if (cdb_fam_dspfloat())
    cdb_double_to_dspfloat(d, v);
  else if (!cdb_fam_is(710))
    v->fval = float(d);
  return n;
}

// A character constant at i (the quote); its length, 0 when the text there
// does not close.
size_t char_constant(size_t i, uint32_t* value) {
  // Starts behind the opening quote; a zero from any path below leaves the scanner position
  // untouched, since only the caller's take moves it.
  size_t j = i + 1;
  bool first = true;
  uint64_t v = 0;
  while (at(j) && at(j) != '\'' && at(j) != '\n') {
    uint64_t c;
    if (at(j) == '\\') {
      char e = at(j + 1);
      const char* simple = "\"'?\\abfnrtv";
      // Paired by position with the characters in simple, so both lists must change together.
      static const uint8_t simple_values[] = {34, 39, 63, 92, 7, 8, 12, 10, 13, 9, 11};
      // The test of e matters at the end of the text: strchr would find the terminating zero of
      // simple and index past the value table.
      const char* hit = e ? strchr(simple, e) : nullptr;
      if (hit) {
        c = simple_values[hit - simple];
        j += 2;
      } else if (e == 'x' && is_hex(at(j + 2))) {
        c = 0;
        // Any number of hex digits is accepted. Clamping at 0xffffffff on each round keeps the
        // product within 64 bits; the mask at the end then cuts the result to the target word.
        for (j += 2; is_hex(at(j)); j++) c = std::min<uint64_t>(c * 16 + uint64_t(hex_value(at(j))), 0xffffffffu);
      } else if (e >= '0' && e <= '7') {
        c = 0;
        for (j += 1; at(j) >= '0' && at(j) <= '7'; j++) c = std::min<uint64_t>(c * 8 + uint64_t(at(j) - '0'), 0xffffffffu);
      } else {
        return 0;
      }
    } else {
      c = uint8_t(at(j));
      j++;
    }
    // Only the first character counts, but the rest must still scan properly: 'ab' has the value
    // 97.
    if (first) v = c;
    first = false;
  }
  // Rejects the empty constant '' as well as one that ran into a newline or the end of the text.
  if (first || at(j) != '\'') return 0;
  *value = uint32_t(v) & cdb_fam.data_mask;
  // The length covers both quotes, so 'a' gives 3.
  return j + 1 - i;
}

// The first match wins, so the three-character operators must stay ahead of their prefixes;
// otherwise "<<=" would be read as "<<" and "=".
const char* const operators[] = {"...", "<<=", ">>=", "->", "++", "--", "<<", ">>", "<=", ">=", "==", "!=",
                                 "&&",  "||",  "*=",  "/=", "%=", "+=", "-=", "&=", "^=", "|="};
// Entry k is the token for operators[k]; both arrays must keep the same order and length.
const int32_t operator_tokens[] = {TK_ELLIPSIS, TK_SHLEQ, TK_SHREQ, TK_ARROW, TK_INC,   TK_DEC,
                                   TK_SHL,      TK_SHR,   TK_LE,    TK_GE,    TK_EQ,    TK_NE,
                                   TK_ANDAND,   TK_OROR,  TK_MULEQ, TK_DIVEQ, TK_MODEQ, TK_ADDEQ,
                                   TK_SUBEQ,    TK_ANDEQ, TK_XOREQ, TK_OREQ};

}  // namespace

// Returns the next token code, or 0 at the end, and leaves its text, name and value in sc. Longer
// forms are tried before shorter ones, and whatever nothing else claims is returned as a single
// character that is its own code.
int cdb_lex() {
  sc.node = nullptr;
  while (at(sc.pos) == ' ' || at(sc.pos) == '\t' || at(sc.pos) == '\n') sc.pos++;
  size_t i = sc.pos;
  char c = at(i);
  // At the end the column stays at the last token.
  if (!c) {
    // The position is not moved, so further calls keep returning 0.
    sc.token.clear();
    return 0;
  }
  // The offset counts from the opening brace.
  sc.error_column = int(std::min<size_t>(i + 1, 0x7fffffff));
  // Records the token's text and steps over it. Tokens whose value could not be built pass through
  // here too, with a null node, and it is the parser that stops on them.
  auto take = [&](size_t len, int32_t token) {
    sc.token.assign(sc.text, i, len);
    sc.pos = i + len;
    return token;
  };
  if (is_digit(c) || (c == '.' && is_digit(at(i + 1)))) {
    size_t flen = float_length(i);
    bool l, u;
    if (c == '0' && at(i + 1) == 'x' && is_hex(at(i + 2))) {
      size_t j = i + 2;
      while (is_hex(at(j))) j++;
      size_t s = int_suffix(j, &l, &u);
      if (j + s - i >= flen) {
        sc.node = integer_constant(i + 2, j, 16, false, l, u);
        return take(j + s - i, TK_ICON);
      }
    }
    // Octal after a leading 0, else decimal.
    size_t j = i + 1;
    // For "017" the scan runs over the octal digits 1 and 7. It stops at the 8 in "08.5", and the
    // longer floating length of 4 then wins.
    if (c == '0')
      while (at(j) >= '0' && at(j) <= '7') j++;
    else
      while (is_digit(at(j))) j++;
    size_t s = int_suffix(j, &l, &u);
    // A leading point can only start a floating constant.
    if (c == '.' || flen > j + s - i) {
      sc.node = float_constant(i, flen);
      return take(flen, TK_FCON);
    }
    // The leading 0 is skipped for octal, so "017" gives 15. A plain "0" leaves an empty digit
    // range, which yields value 0.
    sc.node = integer_constant(c == '0' ? i + 1 : i, j, c == '0' ? 8 : 10, c != '0', l, u);
    return take(j + s - i, TK_ICON);
  }
  if (c == '\'') {
    uint32_t value;
    size_t len = char_constant(i, &value);
    // An unclosed or malformed constant falls through to the end of the function, where the quote
    // becomes a token of its own that the parser rejects.
    if (len) {
      sc.node = cdb_leaf_node(T_INT);
      if (sc.node) sc.node->value->words[0] = value;
      return take(len, TK_CCON);
    }
  }
  // Register names hold letters and digits but no underscore. A dollar sign without a letter after
  // it falls through to the single-character case.
  if (c == '$' && is_letter(at(i + 1)) && at(i + 1) != '_') {
    size_t j = i + 1;
    while ((is_letter(at(j)) && at(j) != '_') || is_digit(at(j))) j++;
    sc.word.assign(sc.text, i + 1, j - i - 1);
    sc.node = cdb_register_operand(sc.word.c_str());
    return take(j - i, TK_REG);
  }
  if (is_letter(c)) {
    size_t j = i;
    while (is_letter(at(j)) || is_digit(at(j))) j++;
    sc.word.assign(sc.text, i, j - i);
    // Names are tried as keyword, then enumeration member, then typedef, and the first hit
    // decides. type_follows repeats this order and has to change along with it.
    int32_t k = keyword_token(sc.word);
    if (k) return take(j - i, k);
    int member = cdb_lookup_symbol(sc.word.c_str(), C_MOE);
    if (member >= 0) {
      cdb_value sv{};
      cdb_symbol_value(&sv, member);
      sc.node = cdb_leaf_node(T_MOE);
      if (sc.node) {
        sc.node->value->words[0] = sv.address;
        sc.node->value->location = L_AUTO;
        sc.node->value->tag = uint32_t(member);
      }
      return take(j - i, TK_ENUMCON);
    }
    int tdef = cdb_lookup_symbol(sc.word.c_str(), C_TPDEF);
    if (tdef >= 0) {
      cdb_value sv{};
      cdb_symbol_value(&sv, tdef);
      // The leaf carries the typedef's type, tag and dimensions to read_specifier, which copies
      // them out and discards the node.
      sc.node = cdb_leaf_node(sv.type);
      if (sc.node) {
        sc.node->value->tag = sv.tag;
        memcpy(sc.node->value->dims, sv.dims, sizeof sv.dims);
      }
      return take(j - i, TK_TYPENAME);
    }
    // Left unresolved on purpose of the grammar: the same token may be a variable, a struct tag or
    // a member name, and only the parser knows which.
    return take(j - i, TK_IDENT);
  }
  for (size_t k = 0; k < std::size(operators); k++) {
    size_t n = strlen(operators[k]);
    if (sc.text.compare(i, n, operators[k]) == 0) return take(n, operator_tokens[k]);
  }
  // The unsigned cast keeps bytes above 0x7f from turning into negative token codes.
  return take(1, uint8_t(c));
}

// Must run before cdb_parse, since it loads the text and rewinds the scanner. Returns 1 when there
// is something to parse. A text without a leading brace gives 0 silently, as it is no C
// expression; the other refusals print a message.
int cdb_check_expression_text(const char* text) {
  sc = scanner_state{};
  if (!text || text[0] != '{') return 0;
  size_t n = strlen(text);
  while (n > 1 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\n')) n--;
  if (n < 2 || text[n - 1] != '}') {
    // No token has been read yet, so the column is set by hand to the end of the text, where the
    // brace is expected.
    sc.error_column = int(std::min<size_t>(strlen(text), 0x7fffffff));
    cdb_user_error("incomplete C expression");
    return 0;
  }
  // Drops both braces: "{a+b}" has n = 5 and leaves the three characters "a+b".
  sc.text.assign(text + 1, n - 2);
  if (sc.text.find_first_not_of(" \t\n") == std::string::npos) {
    cdb_user_error("empty C expression");
    return 0;
  }
  return 1;
}

// Stays valid after a failed parse, until the next cdb_check_expression_text resets it.
int cdb_expr_error_column() { return sc.error_column; }
cdb_node* cdb_parse_root() { return parse_root; }

// -------------------------------------------------------------- parser

namespace {

// Grammar nesting the parser follows before it refuses the text: each
// parenthesis costs four levels, so a command line's worth always fits.
constexpr int MAX_NESTING = 1000;

// Recursive descent with one token of lookahead in tok. A method starts with tok on the first
// token of its construct and, on success, leaves it on the first token after. Null means failure;
// failed is then set, and callers just pass the null up.
struct parser {
  int32_t tok = 0;
  int nesting = 0;
  bool failed = false;

  void next() { tok = cdb_lex(); }

  cdb_node* fail() {
    failed = true;
    return nullptr;
  }
  cdb_node* syntax_error() {
    // Once something has failed, later errors are only consequences, so a single message is shown.
    if (failed) return nullptr;
    if (tok == 0)
      cdb_user_error("premature end of C expression");
    else
      cdb_user_errorf("syntax error near %s", sc.token.c_str());
    return fail();
  }
  // A node builder's null result: its message has been given, or memory
  // ran out.
  int errors_before = cdb_error_count;
  // Every builder result goes through here. The error count was taken when the parser was made,
  // before the first token, so a message from the scanner also counts and is not followed by a
  // wrong "out of memory".
  cdb_node* built(cdb_node* n) {
    if (!n && !failed) {
      if (cdb_error_count == errors_before) cdb_user_error("out of memory");
      failed = true;
    }
    return n;
  }

  bool expect(int32_t t) {
    if (tok != t) {
      syntax_error();
      return false;
    }
    next();
    return true;
  }

  // Counts one level for as long as the calling method runs; the destructor also undoes the step
  // when the level was refused. With four guards per parenthesis, 249 nested pairs around a name
  // use exactly 1000 levels and one more pair is refused.
  struct nest_guard {
    parser& p;
    bool ok;
    explicit nest_guard(parser& pp) : p(pp), ok(++pp.nesting <= MAX_NESTING) {
      if (!ok && !p.failed) {
        cdb_user_error("C expression too deeply nested");
        p.failed = true;
      }
    }
    ~nest_guard() { p.nesting--; }
  };

  // Whether the token after the current "(" starts a type name: a type
  // keyword or a visible typedef name (enumeration members win, as in the
  // scanner).
  bool type_follows() const {
    // The current "(" is already consumed, so sc.pos is just behind it. The look ahead works on a
    // local index and leaves the scanner state alone.
    size_t i = sc.pos;
    while (at(i) == ' ' || at(i) == '\t' || at(i) == '\n') i++;
    if (!is_letter(at(i))) return false;
    size_t j = i;
    while (is_letter(at(j)) || is_digit(at(j))) j++;
    std::string w(sc.text, i, j - i);
    switch (keyword_token(w)) {
      case TK_VOID: case TK_CHAR: case TK_SHORT: case TK_INT: case TK_LONG: case TK_FLOAT:
      case TK_DOUBLE: case TK_SIGNED: case TK_UNSIGNED: case TK_STRUCT: case TK_UNION:
      case TK_ENUM: case TK_FRAC: case TK_ACCUM:
        return true;
      case 0: break;
      default: return false;
    }
    return cdb_lookup_symbol(w.c_str(), C_MOE) < 0 && cdb_lookup_symbol(w.c_str(), C_TPDEF) >= 0;
  }

  // The same set as in type_follows, plus the typedef token, which exists only once the name has
  // been scanned.
  static bool specifier_start(int32_t t) {
    switch (t) {
      case TK_VOID: case TK_CHAR: case TK_SHORT: case TK_INT: case TK_LONG: case TK_FLOAT:
      case TK_DOUBLE: case TK_SIGNED: case TK_UNSIGNED: case TK_STRUCT: case TK_UNION:
      case TK_ENUM: case TK_FRAC: case TK_ACCUM: case TK_TYPENAME:
        return true;
      default: return false;
    }
  }

  // ---- type names

  struct specifier {
    int32_t keyword;
    uint32_t type, tag;
    uint32_t dims[4];
  };

  bool read_specifier(specifier* s) {
    *s = specifier{tok, 0, 0, {1, 1, 1, 1}};
    switch (tok) {
      case TK_VOID: s->type = T_VOID; break;
      case TK_CHAR: s->type = T_CHAR; break;
      case TK_SHORT: s->type = T_SHORT; break;
      case TK_INT: case TK_SIGNED: s->type = T_INT; break;
      case TK_LONG: s->type = T_LONG; break;
      case TK_FRAC: s->type = T_FRAC; break;
      case TK_ACCUM: s->type = T_ACCUM; break;
      case TK_FLOAT: s->type = T_FLOAT; break;
      case TK_DOUBLE: s->type = T_DOUBLE; break;
      case TK_UNSIGNED: s->type = T_UINT; break;
      case TK_TYPENAME:
        // The scanner could not build the typedef's leaf; built reports that if nothing has yet.
        if (!sc.node) {
          built(nullptr);
          return false;
        }
        s->type = sc.node->value->type;
        s->tag = sc.node->value->tag;
        memcpy(s->dims, sc.node->value->dims, sizeof s->dims);
        cdb_node_discard(sc.node);
        break;
      case TK_STRUCT: case TK_UNION: case TK_ENUM: {
        // Saved because next() replaces tok, while the tag class and the type both depend on the
        // keyword.
        int32_t kind = tok;
        next();
        if (tok != TK_IDENT) {
          syntax_error();
          return false;
        }
        int cls = kind == TK_STRUCT ? C_STRTAG : kind == TK_UNION ? C_UNTAG : C_ENTAG;
        int tag = cdb_lookup_symbol(sc.word.c_str(), cls);
        if (tag < 0) {
          if (kind == TK_ENUM)
            cdb_user_errorf("there is no enumeration called %s", sc.word.c_str());
          else
            cdb_user_errorf("There is no struct or union named %s", sc.word.c_str());
          failed = true;
          return false;
        }
        s->type = kind == TK_STRUCT ? T_STRUCT : kind == TK_UNION ? T_UNION : T_ENUM;
        s->tag = uint32_t(tag);
        break;
      }
      default:
        syntax_error();
        return false;
    }
    // Steps over the specifier's last token, which for struct, union and enum is the tag name.
    next();
    return true;
  }

  // A first specifier followed by the combined rest r.
  bool combine(const specifier& first, specifier* r) {
    uint32_t t = r->type;
    // A type with a tag, such as a struct, takes no modifiers, so every set test below fails for
    // it.
    bool tagless = r->tag == 0;
    auto in = [&](std::initializer_list<uint32_t> set) {
      return tagless && std::find(set.begin(), set.end(), t) != set.end();
    };
    switch (first.keyword) {
      case TK_UNSIGNED:
        if (in({T_CHAR, T_SHORT, T_INT, T_LONG, T_FRAC, T_LFRAC})) {
          r->type = t == T_CHAR ? T_UCHAR : t == T_SHORT ? T_USHORT : t == T_INT ? T_UINT
                    : t == T_LONG ? T_ULONG : t == T_FRAC ? T_UFRAC : T_ULFRAC;
          return true;
        }
        break;
      case TK_INT: case TK_SIGNED:
        if (in({T_CHAR, T_SHORT, T_INT, T_LONG, T_FRAC, T_LFRAC, T_ACCUM, T_LACCUM})) return true;
        break;
      case TK_LONG:
        if (in({T_INT, T_UINT, T_FRAC, T_ACCUM})) {
          r->type = t == T_INT ? T_LONG : t == T_UINT ? T_ULONG : t == T_FRAC ? T_LFRAC : T_LACCUM;
          return true;
        }
        break;
      case TK_SHORT:
        if (in({T_INT, T_UINT})) {
          r->type = t == T_INT ? T_SHORT : T_USHORT;
          return true;
        }
        break;
      case TK_CHAR:
        *r = first;
        return true;
      default: break;
    }
    cdb_user_error("two or more data types in cast");
    failed = true;
    return false;
  }

  cdb_node* type_name() {
    std::vector<specifier> list;
    while (specifier_start(tok)) {
      specifier s;
      if (!read_specifier(&s)) return nullptr;
      list.push_back(s);
    }
    if (list.empty()) return syntax_error();
    specifier r = list.back();
    // Folds from right to left. For "unsigned long int" r starts as T_INT, long makes it T_LONG,
    // and unsigned makes that T_ULONG.
    for (size_t k = list.size() - 1; k-- > 0;)
      if (!combine(list[k], &r)) return nullptr;
    uint32_t type = r.type;
    // At most four pointer levels, and never past the derivation slots.
    for (int stars = 0; tok == '*'; stars++) {
      // The typedef itself may already hold derivations, so counting the stars alone would not
      // protect the slots.
      if (stars == 4 || cdb_derivations_full(type)) return syntax_error();
      type = cdb_incref(type);
      next();
    }
    // A type name is an ordinary leaf without a value of its own; cast and sizeof take it as an
    // operand.
    cdb_node* n = built(cdb_leaf_node(type));
    if (!n) return nullptr;
    n->value->tag = r.tag;
    memcpy(n->value->dims, r.dims, sizeof r.dims);
    return n;
  }

  // ---- expressions

  cdb_node* expression() {
    cdb_node* e = assignment();
    while (e && tok == ',') {
      next();
      cdb_node* r = assignment();
      if (!r) return nullptr;
      e = built(cdb_binary_node(e, TK_COMMA, r));
    }
    return e;
  }

  // Relies on the compound assignment tokens having consecutive codes from TK_MULEQ to TK_OREQ.
  static bool assign_op(int32_t t) { return t == '=' || (t >= TK_MULEQ && t <= TK_OREQ); }

  cdb_node* assignment() {
    nest_guard g(*this);
    if (!g.ok) return nullptr;
    // Starts out true and is cleared by any level below that consumes a cast, a binary operator, a
    // "?" or a "#" count.
    bool unary_only = true;
    cdb_node* left = conditional(&unary_only);
    if (!left || !assign_op(tok)) return left;
    // Only a unary expression takes an assignment.
    if (!unary_only) return syntax_error();
    int32_t op = tok;
    next();
    // Recursing on the right groups a = b = c as a = (b = c).
    cdb_node* right = assignment();
    if (!right) return nullptr;
    return built(cdb_binary_node(left, op, right));
  }

  cdb_node* conditional(bool* unary_only) {
    nest_guard g(*this);
    if (!g.ok) return nullptr;
    cdb_node* c = binary(1, unary_only);
    if (!c || tok != '?') return c;
    *unary_only = false;
    next();
    // The middle operand is bracketed by "?" and ":", so it may hold commas and assignments; the
    // last one may not.
    cdb_node* second = expression();
    if (!second || !expect(':')) return nullptr;
    bool ignored;
    cdb_node* third = conditional(&ignored);
    if (!third) return nullptr;
    return built(cdb_conditional_node(c, second, third));
  }

  // Returns 0 for anything that is not a binary operator; levels start at 1, so that ends the loop
  // in binary.
  static int precedence(int32_t t) {
    switch (t) {
      case TK_OROR: return 1;
      case TK_ANDAND: return 2;
      case '|': return 3;
      case '^': return 4;
      case '&': return 5;
      case TK_EQ: case TK_NE: return 6;
      case '<': case '>': case TK_LE: case TK_GE: return 7;
      case TK_SHL: case TK_SHR: return 8;
      case '+': case '-': return 9;
      case '*': case '/': case '%': return 10;
      default: return 0;
    }
  }

  // Left-associative binary operators from level `min` upward.
  cdb_node* binary(int min, bool* unary_only) {
    cdb_node* left = cast(unary_only);
    for (int p; left && (p = precedence(tok)) >= min;) {
      int32_t op = tok;
      next();
      bool ignored;
      // The right operand takes only tighter operators, so a - b - c stops after b and becomes (a
      // - b) - c, while a + b * c hands b * c to the right side. Depth here is bounded by the ten
      // levels, which is why binary needs no guard.
      cdb_node* right = p < 10 ? binary(p + 1, &ignored) : cast(&ignored);
      if (!right) return nullptr;
      left = built(cdb_binary_node(left, op, right));
      *unary_only = false;
    }
    return left;
  }

  cdb_node* cast(bool* unary_only) {
    nest_guard g(*this);
    if (!g.ok) return nullptr;
    // The lookahead alone separates a cast from a parenthesised expression, which is left to
    // primary.
    if (tok == '(' && type_follows()) {
      *unary_only = false;
      next();
      cdb_node* type = type_name();
      if (!type || !expect(')')) return nullptr;
      bool ignored;
      cdb_node* operand = cast(&ignored);
      if (!operand) return nullptr;
      return built(cdb_binary_node(type, TK_CAST, operand));
    }
    bool postfix_only = false;
    cdb_node* u = unary(&postfix_only);
    // The count binds to a postfix expression before any prefix operator: -x#4 negates x#4. After
    // ++x it is not accepted.
    if (u && tok == '#' && postfix_only) {
      *unary_only = false;
      next();
      if (tok != TK_ICON) return syntax_error();
      // Fetched before next(), because cdb_lex clears sc.node on entry.
      cdb_node* count = sc.node;
      if (!built(count)) return nullptr;
      next();
      return built(cdb_binary_node(u, '#', count));
    }
    return u;
  }

  cdb_node* unary(bool* postfix_only) {
    nest_guard g(*this);
    if (!g.ok) return nullptr;
    switch (tok) {
      case TK_INC: case TK_DEC: {
        int32_t op = tok == TK_INC ? TK_PREINC : TK_PREDEC;
        next();
        bool ignored;
        // Takes a unary operand, not a cast, unlike the operators in the next case.
        cdb_node* operand = unary(&ignored);
        return operand ? built(cdb_unary_node(op, operand)) : nullptr;
      }
      case '&': case '*': case '+': case '-': case '~': case '!': {
        int32_t op = tok;
        next();
        bool ignored;
        cdb_node* operand = cast(&ignored);
        return operand ? built(cdb_unary_node(op, operand)) : nullptr;
      }
      case TK_SIZEOF: {
        next();
        cdb_node* operand;
        // Without a type name behind it, the "(" belongs to an ordinary operand.
        if (tok == '(' && type_follows()) {
          next();
          operand = type_name();
          if (!operand || !expect(')')) return nullptr;
        } else {
          bool ignored;
          operand = unary(&ignored);
          if (!operand) return nullptr;
        }
        return built(cdb_unary_node(TK_SIZEOF, operand));
      }
      default:
        *postfix_only = true;
        return postfix();
    }
  }

  cdb_node* postfix() {
    cdb_node* p = primary();
    // Each suffix wraps the node built so far, so a.b[1] indexes the member b of a.
    while (p) {
      switch (tok) {
        case '[': {
          next();
          cdb_node* index = expression();
          if (!index || !expect(']')) return nullptr;
          p = built(cdb_binary_node(p, TK_INDEX, index));
          break;
        }
        case '(': {
          next();
          // The cells hang from the callee as they are made, so that a
          // failed parse frees them with the pool.
          if (tok != ')') {
            for (;;) {
              // Arguments are read with assignment, not expression, so that a comma separates them
              // instead of forming a comma operator.
              cdb_node* a = assignment();
              if (!a) return nullptr;
              cdb_arg* cell = p->args ? cdb_arg_list_add(p->args, a) : cdb_arg_list_new(a);
              if (!cell) return built(nullptr);
              p->args = cell;
              if (tok != ',') break;
              next();
            }
          }
          if (!expect(')')) return nullptr;
          p = built(cdb_call_node(p, p->args));
          break;
        }
        case '.': case TK_ARROW: {
          int32_t op = tok;
          next();
          if (tok != TK_IDENT) return syntax_error();
          // Built before the next token is read: an error points at the name.
          p = built(op == '.' ? cdb_member_access(p, sc.word.c_str()) : cdb_member_access_pointer(p, sc.word.c_str()));
          if (p) next();
          break;
        }
        case TK_INC: case TK_DEC: {
          int32_t op = tok == TK_INC ? TK_POSTINC : TK_POSTDEC;
          next();
          p = built(cdb_unary_node(op, p));
          break;
        }
        default:
          return p;
      }
    }
    return nullptr;
  }

  cdb_node* primary() {
    switch (tok) {
      case TK_IDENT: {
        // Resolved while tok is still on the name, so an unknown name is reported at its own
        // column.
        cdb_node* n = cdb_identifier_node(sc.word.c_str());
        if (!n) return fail();
        next();
        return n;
      }
      case TK_REG: case TK_ICON: case TK_CCON: case TK_FCON: case TK_ENUMCON: {
        cdb_node* n = sc.node;
        if (!n) return built(nullptr);
        next();
        return n;
      }
      case '(': {
        next();
        cdb_node* e = expression();
        if (!e || !expect(')')) return nullptr;
        // Parentheses leave no node. The flags of the inner expression stay local to it, so for
        // assignment a parenthesised expression counts as unary.
        return e;
      }
      default:
        return syntax_error();
    }
  }
};

}  // namespace

// Returns 0 on success and 1 after a message. The scanner position is not rewound here, so each
// parse needs its own cdb_check_expression_text first.
int cdb_parse() {
  parse_root = nullptr;
  parser p;
  p.next();
  cdb_node* root = p.expression();
  // One closing semicolon is tolerated; a second one counts as leftover text.
  if (root && !p.failed && p.tok == ';') p.next();
  // Anything behind a complete expression is an error: "a b" fails near b.
  if (root && !p.failed && p.tok != 0) root = p.syntax_error();
  if (!root || p.failed) {
    // Whatever failed has said why; a null without a message is a failed
    // allocation.
    if (cdb_error_count == p.errors_before) cdb_user_error("out of memory");
    return 1;
  }
  // Published only once the whole text has parsed, so cdb_parse_root gives null after a failure.
  parse_root = root;
  return 0;
}

}  // namespace DSP_NS
