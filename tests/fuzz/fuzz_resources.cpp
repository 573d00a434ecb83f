// The GUI programs' resource-file loader (includes, fragments, the schema
// check), on files of the scratch folder.
//   A refused file is refused with the loader's error, which names the file
//   and a line; nothing else escapes.
//   A loaded file keeps within the loader's bounds: dialogs at most 64
//   elements deep counting <resources> (fragments spliced), at most 20,000
//   elements in all, sizes from 0 to 100,000, a range's ends and value
//   within a thousand million either side of 0; no <insert> or <include>
//   is left.
//   Every dialog is found by its name, and every item of a dialog by its
//   name, with a kind.
//   Loading the same files again gives the same dialogs, element for
//   element.
//
// Input: up to three files separated by NUL bytes: a.vr (the one loaded),
// b.vr and c.vr, which it may include. An input with an entity or a '/'
// outside a tag's own "</" and "/>" is left out: an include could name a
// file outside the scratch folder.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "gui/kit/kit_p.h"

namespace {

using node = kit::resources::node;

bool names_only_scratch(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; i++) {
    if (data[i] == '&') return false;
    if (data[i] == '/' && !(i > 0 && data[i - 1] == '<') && !(i + 1 < size && data[i + 1] == '>'))
      return false;
  }
  return true;
}

struct walk {
  const kit::resources* res;
  const std::string* dialog;
  size_t elements = 0;
  std::string shape;  // the tree written out, for the second load
};

const char* const sizes[] = {"chars", "lines", "rows", "width", "height", "size"};

bool number_in(const std::string& v, long long low, long long high) {
  if (v.empty() || v.size() > 12) return false;
  char* end = nullptr;
  long long x = strtoll(v.c_str(), &end, 10);
  return *end == 0 && x >= low && x <= high;
}

void visit(const node& n, const node& dlg, int level, walk* w) {
  w->elements++;
  if (level > 64) fuzz::fail("an element deeper than 64", *w->dialog);
  if (n.element == "insert" || n.element == "include")
    fuzz::fail("an <insert> or <include> left in a dialog", *w->dialog);
  bool range = n.element == "intfield" || n.element == "scrollbar";
  for (const auto& [key, value] : n.attrs) {
    bool size = false;
    for (const char* s : sizes) size = size || key == s;
    if (key == "max" && !range) size = true;
    if (size && !number_in(value, 0, 100000))
      fuzz::fail("a size out of bounds", key + "=" + value + " in " + *w->dialog);
    if (range && (key == "min" || key == "max" || key == "value") &&
        !number_in(value, -1000000000, 1000000000))
      fuzz::fail("a range out of bounds", key + "=" + value + " in " + *w->dialog);
    w->shape += key + "=" + value + ";";
  }
  kit::kind k;
  if (kit::element_kind(n.element, n, &k) && &n != &dlg) {
    const node* found = kit::res_find_item(dlg, n.name());
    if (!found || found->name() != n.name())
      fuzz::fail("an item not found by its name", n.name() + " in " + *w->dialog);
    if (!w->res->item_kind(*w->dialog, n.name()))
      fuzz::fail("an item without a kind", n.name() + " in " + *w->dialog);
  }
  w->shape += "<" + n.element + ">";
  for (const auto& c : n.children) visit(*c, dlg, level + 1, w);
  w->shape += "</>";
}

// Checks a loaded file; its dialogs written out, for comparison.
std::string check(const kit::resources& r) {
  std::string all;
  size_t elements = 0;
  std::vector<std::string> names = r.names();
  for (size_t i = 0; i < names.size(); i++) {
    for (size_t j = 0; j < i; j++)
      if (names[i] == names[j]) fuzz::fail("a dialog name twice", names[i]);
    const node* d = r.find(names[i]);
    if (!d || d->name() != names[i]) fuzz::fail("a dialog not found by its name", names[i]);
    walk w{&r, &names[i], 0, {}};
    visit(*d, *d, 2, &w);
    elements += w.elements;
    all += names[i] + ":" + w.shape + "\n";
  }
  if (elements > 20000) fuzz::fail("more than 20000 elements", std::to_string(elements));
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_scratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!names_only_scratch(data, size)) return 0;
  fuzz::clear_scratch();
  const char* files[] = {"a.vr", "b.vr", "c.vr"};
  size_t from = 0;
  for (int f = 0; f < 3; f++) {
    size_t to = from;
    while (to < size && data[to] != 0) to++;
    if (f == 2) to = size;
    fuzz::put(files[f], data + from, from < size ? to - from : 0);
    from = to < size ? to + 1 : size;
  }
  std::string path = fuzz::dir() + "a.vr";
  std::string first;
  try {
    first = check(*kit::resources::load(path));
  } catch (const kit::error& e) {
    if (strncmp(e.what(), "resource file ", 14) != 0) fuzz::fail("a refusal that names no file", e.what());
    return 0;
  }
  std::string again;
  try {
    again = check(*kit::resources::load(path));
  } catch (const kit::error& e) {
    fuzz::fail("loaded once, refused the second time", e.what());
  }
  if (again != first) fuzz::fail("the second load differs from the first");
  return 0;
}
