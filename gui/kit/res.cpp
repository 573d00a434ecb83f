// The resource file: loading (includes, fragments), the schema check and
// look-ups by name. The format is described in gui/res/README.md.
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <set>
#include <unistd.h>

#include "gui/kit/kit_p.h"
#include "platform/regular.h"

namespace kit {

namespace {

// What each element may carry. "name" is required where marked.
struct element_rule {
  const char* element;
  // For a named element check_attrs wants a name that is present and not empty, since items are
  // looked up by it.
  bool named;
  const char* attrs;     // blank-separated
  const char* children;  // blank-separated elements, "@items" for any item or container
};

// An attribute listed here is only allowed, not vetted: check_attrs looks at numbers, flags and
// word choices through lists of its own, so a new attribute of such a kind goes there too. "ruler"
// is in no child list, so a <ruler> written in a dialog is refused; check_tree makes that node
// itself.
const element_rule rules[] = {
    {"resources", false, "program", "include dictionary fragment dialog window"},
    {"include", false, "file", ""},
    {"dictionary", true, "name", "entry"},
    {"entry", false, "key value", ""},
    {"fragment", true, "name", "@any"},
    {"dialog", true, "name class title width height", "@items"},
    {"window", true, "name class title width height", "@items"},
    {"row", false, "", "@items"},
    {"column", false, "", "@items"},
    {"buttons", false, "", "button stretch insert"},
    {"stretch", false, "", ""},
    {"space", false, "size", ""},
    {"separator", false, "", ""},
    {"insert", false, "fragment", ""},
    {"group", true, "name title layout enabled visible font", "@items"},
    {"label", true, "name text chars align enabled visible font", ""},
    {"field", true, "name text label chars max readonly enabled visible font", ""},
    {"intfield", true, "name value label chars enabled visible font", ""},
    {"toggle", true, "name text on enabled visible font", ""},
    {"choice", true, "name title layout enabled visible font", "toggle row column insert"},
    {"button", true, "name text role default enabled visible font", ""},
    {"textview", true, "name label lines chars readonly wrap enabled visible font", ""},
    {"scrollbar", true, "name orient min max value enabled visible", ""},
    {"statusbar", true, "name text font", ""},
    {"palette", true, "name", "button separator insert"},
    {"menubar", true, "name", "menu insert"},
    {"menu", true, "name title key enabled", "menuitem menu separator insert"},
    {"menuitem", true, "name title key enabled", ""},
    {"list", true, "name label select rows chars enabled visible font", ""},
    {"listview", true, "name select rows chars ruler header enabled visible font", "col"},
    {"col", false, "title width chars", ""},
    {"canvas", true, "name chars lines width height fg bg font enabled visible", ""},
    {"docarea", true, "name", ""},
    {"ruler", true, "name", ""},
};

// Null means an unknown element. check_attrs turns that into an error, and check_tree relies on it
// having done so for a node before it uses that node's rule.
const element_rule* rule_of(const std::string& e) {
  for (const auto& r : rules)
    if (e == r.element) return &r;
  return nullptr;
}

// Matches whole words only: in "chars lines" the pieces compared are at 0 to 5 and 6 to 11, so
// "line" is not found. A w with a blank in it cannot match, as no piece holds one. An empty list
// holds just the empty word.
bool word_in(const char* words, const std::string& w) {
  std::string s(words);
  size_t p = 0;
  while (p <= s.size()) {
    size_t q = s.find(' ', p);
    if (q == std::string::npos) q = s.size();
    if (s.compare(p, q - p, w) == 0 && q - p == w.size()) return true;
    p = q + 1;
  }
  return false;
}

// Bounds on what a resource file may ask of the loader. The program's own
// files nest 7 deep and expand to about 1,500 elements; a damaged or hostile
// file is refused before it runs the stack or the memory out.
constexpr size_t max_depth = 64;             // elements inside each other, fragments spliced
constexpr size_t max_elements = 20000;       // read, and made by fragments, in all files
constexpr long long max_size = 100000;       // chars, lines, rows, width, height, size, max
// Both bounds fit a 32-bit int, so number() can use plain atoi on what check_attrs let through.
// This one has ten digits, the length check_attrs still converts.
constexpr long long max_value = 1000000000;  // a range's min, max and value, either sign

// What "@items" stands for in the rules. The elements left out, such as menu, menuitem, toggle's
// neighbour col and entry, stand only under parents whose rule names them.
const char* item_elements =
    "group label field intfield toggle choice button textview scrollbar statusbar palette "
    "menubar list listview canvas docarea row column buttons stretch space separator insert";

}  // namespace

// The pointer leads into this node's own list, so it holds only while the node lives and its
// attributes stay unchanged.
const std::string* resources::node::attr(const std::string& key) const {
  for (const auto& a : attrs)
    if (a.first == key) return &a.second;
  return nullptr;
}
// The default stands in for a missing attribute only: one written as "" gives the empty string.
std::string resources::node::text(const std::string& key, const std::string& def) const {
  const std::string* v = attr(key);
  return v ? *v : def;
}
// atoi reports no error and gives 0 for text that is no number, so the range has to be checked
// before, as check_attrs does for the numeric attributes it lists.
int resources::node::number(const std::string& key, int def) const {
  const std::string* v = attr(key);
  return v ? std::atoi(v->c_str()) : def;
}
// Any value but "1" reads as false, even where the default is true.
bool resources::node::flag(const std::string& key, bool def) const {
  const std::string* v = attr(key);
  return v ? *v == "1" : def;
}
// A shared empty string lets the method return a reference also for a node without a name.
const std::string& resources::node::name() const {
  static const std::string none;
  const std::string* v = attr("name");
  return v ? *v : none;
}

// False, with *out untouched, for what only arranges or separates items: row, column, buttons,
// stretch, space, separator, and also col. collect_items sees through such elements, and
// check_tree takes no name from them.
bool element_kind(const std::string& e, const resources::node& n, kind* out) {
  static const std::pair<const char*, kind> table[] = {
      {"group", kind::group},         {"label", kind::label},
      {"field", kind::field},         {"intfield", kind::int_field},
      {"toggle", kind::toggle},       {"choice", kind::choice},
      {"button", kind::button},       {"textview", kind::text_view},
      {"scrollbar", kind::scroll_bar}, {"statusbar", kind::status_bar},
      {"palette", kind::palette},     {"menubar", kind::menu_bar},
      {"menu", kind::menu},           {"menuitem", kind::menu_item},
      {"list", kind::list},           {"listview", kind::list_view},
      {"ruler", kind::ruler},         {"canvas", kind::canvas},
      {"docarea", kind::doc_area},
  };
  for (const auto& t : table)
    if (e == t.first) {
      *out = t.second;
      // One element gives two kinds here: <list select="multi"> is a multi_list, any other <list>
      // a list. A list view keeps its kind whatever its select says.
      if (t.second == kind::list && n.text("select") == "multi") *out = kind::multi_list;
      return true;
    }
  return false;
}

const char* kind_name(kind k) {
  static const char* names[] = {"group",     "label",      "field",     "intfield", "toggle",
                                "choice",    "button",     "textview",  "scrollbar", "statusbar",
                                "palette",   "menubar",    "menu",      "menuitem", "list",
                                "multilist", "listview",   "ruler",     "canvas",   "docarea"};
  // The enum's value is the index, so the names must stand in the order of kind; a kind added in
  // one place only shifts or overruns the table.
  return names[static_cast<int>(k)];
}

namespace {

// Lists the items below n in document order. The depth grows only on passing through an item: with
// a row holding group G, and in G a column holding field F, G comes out at 0 and F at 1.
void collect_items(const resources::node& n, int depth,
                   std::vector<std::pair<const resources::node*, int>>& out) {
  for (const auto& c : n.children) {
    kind k;
    if (element_kind(c->element, *c, &k)) {
      out.push_back({c.get(), depth});
      collect_items(*c, depth + 1, out);
    } else {
      collect_items(*c, depth, out);
    }
  }
}

}  // namespace

// Each segment of the path is sought in everything below the item found before it, not just among
// its direct children. So "G/F" finds F in a column of G, and "F" alone finds it too, unless an F
// stands less deep in the dialog.
const resources::node* res_find_item(const resources::node& dlg, const std::string& path) {
  const resources::node* scope = &dlg;
  size_t p = 0;
  while (true) {
    size_t q = path.find('/', p);
    std::string seg = path.substr(p, q == std::string::npos ? std::string::npos : q - p);
    std::vector<std::pair<const resources::node*, int>> all;
    collect_items(*scope, 0, all);
    const resources::node* best = nullptr;
    int best_depth = 1 << 30;
    // The strict comparison keeps the first of equals: if two groups side by side each hold "ok",
    // the path "ok" gives the one in the earlier group, and "second/ok" is needed for the other.
    for (const auto& [nd, depth] : all)
      if (nd->name() == seg && depth < best_depth) {
        best = nd;
        best_depth = depth;
      }
    if (!best) return nullptr;
    if (q == std::string::npos) return best;
    scope = best;
    p = q + 1;
  }
}

// The state of a single load: read() gathers the top-level nodes of all files, then check_all()
// expands and checks them. The fragment map points into those nodes without owning them, so the
// list given to check_all() must keep them until it is done.
struct res_loader {
  resources* res;
  std::vector<std::string> stack;  // files being read, against include loops
  std::map<std::string, const resources::node*> fragments;
  size_t elements = 0;  // read and copied so far

  // One more element; a file that would make too many is refused.
  void count(const std::string& file, int line) {
    // The element that brings the count to 20,000 still passes and the next one is refused. A
    // fragment's elements count once as read and again for each copy, which is what bounds
    // fragments that multiply each other.
    if (++elements > max_elements)
      fail(file, line, "more than " + std::to_string(max_elements) +
                           " elements (fragments or includes repeated inside each other?)");
  }

  [[noreturn]] static void fail(const std::string& file, int line, const std::string& msg) {
    throw KIT_ERROR("resource file " + file + ":" + std::to_string(line) + ": " + msg);
  }

  std::unique_ptr<resources::node> parse(const std::string& path) {
    QFile f;
    int fd = plat::open_regular(path.c_str());
    // Once opened, the QFile owns the descriptor and closes it, also when an error is thrown
    // further down; if it could not be opened, the descriptor is closed here.
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
      if (fd >= 0) ::close(fd);
      fail(path, 0, "cannot be read");
    }
    // No more than the bound is read: a file that keeps growing while it
    // is read ends there too.
    QByteArray text = f.read(file_size_max + 1);
    // The one byte read beyond the bound tells a file of exactly file_size_max bytes, which
    // passes, from a longer one.
    if (text.size() > file_size_max) fail(path, 0, file_too_large());
    if (f.error() != QFileDevice::NoError) fail(path, 0, "cannot be read");
    QXmlStreamReader xr(text);
    // The elements not yet closed, outermost first; the last is the parent of whatever starts
    // next. The nodes belong to top and its children, so these pointers are only borrowed.
    std::vector<resources::node*> open;
    std::unique_ptr<resources::node> top;
    while (!xr.atEnd()) {
      auto t = xr.readNext();
      if (t == QXmlStreamReader::StartElement) {
        int line = (int)xr.lineNumber();
        // Tested before the push, so 64 levels pass and the 65th is refused. <resources> counts as
        // the first level, the same way splice counts.
        if (open.size() >= max_depth)
          fail(path, line, "elements nested more than " + std::to_string(max_depth) + " deep");
        count(path, line);
        auto n = std::make_unique<resources::node>();
        n->element = ss(xr.name().toString());
        n->file = path;
        n->line = line;
        for (const auto& a : xr.attributes())
          n->attrs.push_back({ss(a.name().toString()), ss(a.value().toString())});
        // Taken before the move below, which leaves n empty.
        resources::node* raw = n.get();
        if (open.empty()) {
          if (top) fail(path, n->line, "more than one top element");
          top = std::move(n);
        } else {
          open.back()->children.push_back(std::move(n));
        }
        open.push_back(raw);
      } else if (t == QXmlStreamReader::EndElement) {
        open.pop_back();
      } else if (t == QXmlStreamReader::Characters && !xr.isWhitespace()) {
        // Blanks between elements and XML comments are passed over; other text would be lost
        // without a word, so it is an error.
        fail(path, (int)xr.lineNumber(), "text outside an attribute: \"" +
                                             ss(xr.text().toString().trimmed()) + "\"");
      }
    }
    // The reader also ends the loop at malformed XML or a file that stops early. The tree may then
    // be half built, so this test comes before top is looked at.
    if (xr.hasError()) fail(path, (int)xr.lineNumber(), ss(xr.errorString()));
    if (!top || top->element != "resources")
      fail(path, top ? top->line : 0, "the top element must be <resources>");
    return top;
  }

  // Reads a file and its includes into the flat list of top-level nodes.
  void read(const std::string& path, std::vector<std::unique_ptr<resources::node>>& out) {
    std::string canon = ss(QFileInfo(qs(path)).absoluteFilePath());
    // Only the files on the way down to this one are compared, so two files may both include a
    // third. That one is then read twice, and the names it defines clash in check_all.
    for (const auto& s : stack)
      if (s == canon) fail(path, 0, "includes itself");
    stack.push_back(canon);
    // The first file is path_ already; just those reached through an include are noted, for the
    // message of dict().
    if (stack.size() > 1) res->included_.push_back(path);
    auto top = parse(path);
    check_attrs(*top);
    for (auto& c : top->children) {
      if (c->element == "include") {
        check_attrs(*c);
        std::string file = c->text("file");
        if (file.empty()) fail(c->file, c->line, "<include> without file");
        std::string dir = ss(QFileInfo(qs(path)).absolutePath());
        // An include's nodes land in the list where the <include> stood, so the order is that of
        // the text. A relative name is taken from the folder of the including file, not from the
        // working directory.
        read(file[0] == '/' ? file : dir + "/" + file, out);
      } else {
        out.push_back(std::move(c));
      }
    }
    stack.pop_back();
  }

  // Looks at this node alone, neither at its children nor at where it stands; check_tree does
  // that. Apart from the name, a missing attribute passes here, and its reader supplies the
  // default.
  void check_attrs(const resources::node& n) {
    const element_rule* r = rule_of(n.element);
    if (!r) fail(n.file, n.line, "unknown element <" + n.element + ">");
    for (const auto& a : n.attrs)
      if (!word_in(r->attrs, a.first))
        fail(n.file, n.line, "<" + n.element + "> has no attribute \"" + a.first + "\"");
    if (r->named && n.name().empty())
      fail(n.file, n.line, "<" + n.element + "> without a name");
    auto one_of = [&](const char* key, const char* words) {
      const std::string* v = n.attr(key);
      if (v && !word_in(words, *v))
        fail(n.file, n.line, std::string("\"") + key + "\" of <" + n.element +
                                 "> must be one of: " + words);
    };
    one_of("role", "ok apply cancel close alternative");
    one_of("layout", "row column");
    one_of("orient", "vertical horizontal");
    one_of("align", "left centre right");
    if (n.element == "listview") one_of("select", "none single multi");
    if (n.element == "list") one_of("select", "single multi");
    // The same two spellings flag() tells apart, so a "true" is refused here instead of being read
    // as false.
    for (const char* b : {"enabled", "visible", "on", "readonly", "default", "header", "wrap"})
      one_of(b, "0 1");
    for (const char* num : {"chars", "lines", "rows", "max", "width", "height", "min", "value",
                            "size"}) {
      const std::string* v = n.attr(num);
      if (!v) continue;
      std::string key(num);
      // "value" is also an attribute of a dictionary's <entry>, where it is free text.
      if (key == "value" && n.element != "intfield" && n.element != "scrollbar") continue;
      // A range's ends and value may be negative; everything else is a size.
      bool range = (n.element == "intfield" || n.element == "scrollbar") &&
                   (key == "min" || key == "max" || key == "value");
      long long low = range ? -max_value : 0, high = range ? max_value : max_size;
      // Skips a minus sign where one is allowed. "-5" as a scrollbar's max is checked from the 5
      // and converted whole; as a field's max it is checked from the sign and refused. A lone "-"
      // fails as well, having no digit after it.
      size_t from = range && !v->empty() && (*v)[0] == '-' ? 1 : 0;
      bool ok = v->size() > from && v->find_first_not_of("0123456789", from) == std::string::npos;
      // Digits past the bound's length cannot be within it (and would overflow).
      long long x = ok && v->size() - from <= 10 ? std::stoll(*v) : high + 1;
      // An eleven-digit number was never converted: x stands at high + 1 then, which fails the
      // upper bound.
      if (!ok || x < low || x > high)
        fail(n.file, n.line, "\"" + key + "\" of <" + n.element + "> must be a number from " +
                                 std::to_string(low) + " to " + std::to_string(high));
    }
    for (const char* c : {"fg", "bg"}) {
      const std::string* v = n.attr(c);
      // The length is tested first, so the look at the first character is never made on an empty
      // string.
      if (v && (v->size() != 7 || (*v)[0] != '#' ||
                v->find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos))
        fail(n.file, n.line, std::string("\"") + c + "\" must be a colour #rrggbb");
    }
    const std::string* key = n.attr("key");
    // <entry> has a "key" too, of any length, hence the test for the two menu elements.
    if (key && (n.element == "menu" || n.element == "menuitem") && key->size() != 1)
      fail(n.file, n.line, "\"key\" must be one letter");
  }

  // A deep copy that keeps the fragment's own file and line, so an error in an inserted element
  // points to where it is written, not to the <insert>.
  std::unique_ptr<resources::node> copy(const resources::node& n) {
    count(n.file, n.line);
    auto c = std::make_unique<resources::node>();
    c->element = n.element;
    c->attrs = n.attrs;
    c->file = n.file;
    c->line = n.line;
    for (const auto& k : n.children) c->children.push_back(copy(*k));
    return c;
  }

  // Replaces <insert> by the fragment's children, recursively: depth counts
  // the fragments inside each other, level the element's own depth in the
  // dialog as it comes out.
  void splice(resources::node& n, int depth, size_t level) {
    // A fragment F with a row that inserts F again would go on forever: each round raises depth by
    // one, and the row at depth 21 is refused.
    if (depth > 20) fail(n.file, n.line, "fragments nested too deep (a loop?)");
    if (level > max_depth)
      fail(n.file, n.line,
           "elements nested more than " + std::to_string(max_depth) + " deep with fragments");
    // Built aside and swapped in at the end, because one <insert> may become several children or
    // none while the old list is still being walked.
    std::vector<std::unique_ptr<resources::node>> kids;
    for (auto& c : n.children) {
      if (c->element == "insert") {
        // The <insert> is dropped from the list here, so check_tree will not see it and its
        // attributes are checked now.
        check_attrs(*c);
        auto it = fragments.find(c->text("fragment"));
        if (it == fragments.end())
          fail(c->file, c->line, "no fragment \"" + c->text("fragment") + "\"");
        for (const auto& fc : it->second->children) {
          // The fragment may be inserted again elsewhere, so its own nodes stay as they are and
          // the dialog gets copies. They are spliced at level + 1, the place of the <insert> they
          // replace.
          auto cp = copy(*fc);
          splice(*cp, depth + 1, level + 1);
          kids.push_back(std::move(cp));
        }
      } else {
        splice(*c, depth, level + 1);
        kids.push_back(std::move(c));
      }
    }
    n.children = std::move(kids);
  }

  // Checks contexts, attributes and names below a dialog or window;
  // names must be unique inside their group (the dialog for top items).
  void check_tree(resources::node& n, std::set<std::string>& scope) {
    // Not null: check_attrs has accepted n before each call, and the ruler node made below is in
    // the table.
    const element_rule* r = rule_of(n.element);
    for (auto& c : n.children) {
      check_attrs(*c);
      bool ok = std::string(r->children) == "@items"
                    ? word_in(item_elements, c->element)
                    : word_in(r->children, c->element);
      if (!ok) fail(c->file, c->line, "<" + c->element + "> cannot stand in <" + n.element + ">");
    }
    // A list view's ruler is an item of its own.
    if (n.element == "listview" && n.attr("ruler")) {
      // Added after the loop above, which would refuse a ruler under a list view, and before the
      // loop below, so that its name is checked against the others of the group.
      count(n.file, n.line);
      auto rn = std::make_unique<resources::node>();
      rn->element = "ruler";
      rn->attrs.push_back({"name", n.text("ruler")});
      rn->file = n.file;
      rn->line = n.line;
      n.children.push_back(std::move(rn));
    }
    for (auto& c : n.children) {
      kind k;
      bool is_item = element_kind(c->element, *c, &k);
      // A group's own name counts in the scope around it, its contents in a new one. Rows, choices
      // and menus open no scope: a toggle "a" inside a choice clashes with a field "a" beside that
      // choice.
      if (is_item && !scope.insert(c->name()).second)
        fail(c->file, c->line, "the name \"" + c->name() + "\" is used twice in one group");
      if (c->element == "group") {
        std::set<std::string> inner;
        check_tree(*c, inner);
      } else {
        check_tree(*c, scope);
      }
    }
  }

  void check_all(std::vector<std::unique_ptr<resources::node>>& top) {
    // Dialogs and windows share one set of names, as find() does not tell them apart; a dictionary
    // or a fragment may bear the same name as a dialog.
    std::set<std::string> names, dict_names, fragment_names;
    // All fragments are entered before any dialog is expanded, so a dialog may insert one that is
    // defined further down or in a file included later.
    for (auto& n : top) {
      check_attrs(*n);
      if (n->element == "fragment") {
        if (!fragment_names.insert(n->name()).second)
          fail(n->file, n->line, "fragment \"" + n->name() + "\" defined twice");
        fragments[n->name()] = n.get();
      }
    }
    for (auto& n : top) {
      if (n->element == "dialog" || n->element == "window") {
        if (!names.insert(n->name()).second)
          fail(n->file, n->line, "\"" + n->name() + "\" is defined twice");
        splice(*n, 0, 2);  // a dialog stands inside <resources>
        std::set<std::string> scope;
        // Comes after splice, so inserted elements are checked in the place they end up in, for
        // context as well as for names used twice.
        check_tree(*n, scope);
      } else if (n->element == "dictionary") {
        if (!dict_names.insert(n->name()).second)
          fail(n->file, n->line, "dictionary \"" + n->name() + "\" defined twice");
        std::vector<std::pair<std::string, std::string>> entries;
        std::set<std::string> keys;
        for (auto& e : n->children) {
          check_attrs(*e);
          if (e->element != "entry") fail(e->file, e->line, "a dictionary holds only <entry>");
          // An empty key is accepted, a missing one is not; a missing value becomes the empty
          // string.
          if (!e->attr("key")) fail(e->file, e->line, "<entry> without key");
          if (!keys.insert(e->text("key")).second)
            fail(e->file, e->line, "key \"" + e->text("key") + "\" defined twice");
          entries.push_back({e->text("key"), e->text("value")});
        }
        res->dicts_.push_back({n->name(), n->file, std::move(entries)});
      } else if (n->element == "fragment") {
        // checked where inserted
      } else {
        // Reached by elements the table knows but that belong inside others, such as a button;
        // unknown ones failed in the first pass, and read() has already replaced the includes.
        fail(n->file, n->line, "<" + n->element + "> cannot stand at the top");
      }
    }
  }
};

resources::~resources() = default;

// Either a fully checked set comes back or an error is thrown, in which case the half-filled
// object is freed on the way out.
std::unique_ptr<resources> resources::load(const std::string& path) {
  std::unique_ptr<resources> r(new resources);
  r->path_ = path;
  res_loader l{r.get(), {}, {}, 0};
  std::vector<std::unique_ptr<node>> top;
  l.read(path, top);
  l.check_all(top);
  // Moved out only now, after check_all is done with the pointers into top. The fragments and
  // dictionary nodes go with top: dialogs hold copies of the former, dicts_ the entries of the
  // latter.
  for (auto& n : top)
    if (n->element == "dialog" || n->element == "window") r->nodes_.push_back(std::move(n));
  return r;
}

// check_all let no name through twice, so the first match is the only one. The node stays owned by
// this object.
const resources::node* resources::find(const std::string& name) const {
  for (const auto& n : nodes_)
    if (n->name() == name) return n.get();
  return nullptr;
}

bool resources::has(const std::string& name) const { return find(name) != nullptr; }

std::vector<std::string> resources::names() const {
  std::vector<std::string> v;
  for (const auto& n : nodes_) v.push_back(n->name());
  return v;
}

// Null if either the dialog or the item is not there; otherwise a constant string the caller does
// not free.
const char* resources::item_kind(const std::string& dlg, const std::string& path) const {
  const node* d = find(dlg);
  if (!d) return nullptr;
  const node* n = res_find_item(*d, path);
  if (!n) return nullptr;
  kind k;
  // The result can be ignored: res_find_item returns only nodes element_kind has accepted, so k is
  // set.
  element_kind(n->element, *n, &k);
  return kind_name(k);
}

std::string resources::item_kind_name(const std::string& dlg, const std::string& path) const {
  const char* k = item_kind(dlg, path);
  return k ? k : "";
}

// Answers without throwing, so it can be asked before dict(). A key with an empty value counts as
// there.
bool resources::dict_has(const std::string& dictionary, const std::string& key) const {
  for (const auto& d : dicts_)
    if (d.name == dictionary)
      for (const auto& e : d.entries)
        if (e.first == key) return true;
  return false;
}

std::string resources::dict(const std::string& dictionary, const std::string& key) const {
  for (const auto& d : dicts_) {
    if (d.name != dictionary) continue;
    for (const auto& e : d.entries)
      if (e.first == key) return e.second;
    // Dictionary names are unique over all the files, so no later one could hold the key, and the
    // message can name the one file that defines it.
    throw KIT_ERROR("resource file " + d.file + ": dictionary \"" + dictionary + "\" has no \"" + key +
                    "\"");
  }
  // No file holds it: the message names every file it was looked for in.
  std::string where = "resource file " + path_;
  if (!included_.empty()) {
    where += " and the files it includes (";
    for (size_t i = 0; i < included_.size(); i++)
      where += (i ? ", " : "") + ss(QFileInfo(qs(included_[i])).fileName());
    where += ")";
  }
  throw KIT_ERROR(where + ": no dictionary \"" + dictionary + "\"");
}

}  // namespace kit
