// The GUI's front-end hooks for allocation, errors, quitting, the wait
// command, the existing-file question, field editing and the default path;
// the quit question, the file chooser and the notices' natural size.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "base/session.h"
#include "cmd/cmd.h"
#include "cmd/editor.h"
#include "gui/cfg.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"
#include "base/alloc.h"
#include "base/mem_page.h"
#include "cmd/macro.h"
#include "platform/term.h"

namespace DSP_NS {

// ---- allocation ----

// As the console's: pages of the images go out to the swap files while
// the kit finds no memory, and a refusal is a line in the current device's
// session, never a notice: the request may come from the middle of a
// clock or of a page split, where a nested loop would let the windows
// read the images half changed, and a notice needs the memory that is
// not there.
// The toolkit's room comes first (dsp_alloc_keep_room): while it is short,
// a request no larger than a page takes the place of a page written out
// (outside a run it goes on without one: a command's small requests come
// and go), and a larger one, which such places cannot hold, is refused.
template <class F> static void* kit_request(F request, size_t size, const char* refusal) {
  if (dsp_alloc_room_refuses(size, mem_page_out)) {
    dsp_alloc_report(refusal);
    return nullptr;
  }
  for (;;) {
    try {
      return request();
    } catch (const kit::error&) {
      if (!mem_page_out()) break;
    }
  }
  dsp_alloc_report(refusal);
  return nullptr;
}

void* fe_alloc(size_t size, int zero) {
  return kit_request([&] { return kit::mem_alloc(size, zero != 0); }, size, "Insufficient memory: dsp_alloc");
}

void* fe_realloc(void* block, size_t size) {
  return kit_request([&] { return kit::mem_realloc(block, size); }, size, "Error allocating memory");
}

void fe_free(void* block) { kit::mem_free(block); }

void gui_say_refusal(const char* text) {
  // (said from the middle of a link access: no page's pause opens a loop)
  const int paging = ses_paging;
  ses_paging = 0;
  dsp_alloc_report(text);
  ses_paging = paging;
}

// ---- titles ----

const char* gui_family_text() {
  static const char* const texts[] = {"81000", "89000", "82000", "83000",
                                      "85000", "84000", "TQ700"};
  if (!cur_type || cur_type->family < 709 || cur_type->family > 715) return "";
  return texts[cur_type->family - 709];
}

std::string gui_product_title() { return std::string(gui_cfg.product) + gui_family_text(); }

static kit::dialog* centred_notice(const std::string& text, const kit::notice_spec& spec) {
  kit::dialog* n = kit::notice_new(text, spec);
  n->place(kit::place_at::centre, kit::place_at::centre);
  return n;
}

// ---- errors ----

namespace {

// The errors of a restored layout, for one notice at its end.
bool gathering = false;
std::vector<std::string> gathered;
constexpr size_t gathered_shown = 20;  // lines the notice lists; the session has all

void error_notice(const std::string& text) {
  kit::notice_spec spec;
  spec.title = gui_product_title();
  gui_run_modal(centred_notice(text, spec));
}

}  // namespace

void gui_gather_errors(gather g) {
  switch (g) {
    case gather::start:
      gathering = true;
      gathered.clear();
      return;
    case gather::pause:
      gathering = false;
      return;
    case gather::resume:
      gathering = true;
      return;
    case gather::drop:
      gathering = false;
      gathered.clear();
      return;
    case gather::show:
      break;
  }
  gathering = false;
  if (gathered.empty() || !kit::started()) {
    gathered.clear();
    return;
  }
  std::string text;
  for (size_t i = 0; i < gathered.size() && i < gathered_shown; i++)
    text += (i ? "\n" : "") + gathered[i];
  if (gathered.size() > gathered_shown)
    text += "\n(" + std::to_string(gathered.size() - gathered_shown) + " more in the session)";
  gathered.clear();
  error_notice(text);
}

void fe_report_error(const char* text) {
  gui_error_seen = 1;
  if (!cur_state) return;
  cur_state->view_mode = VIEW_SESSION;
  snprintf(ses_last_error, sizeof ses_last_error, "%s", text ? text : "");
  char line[sizeof ses_last_error + 2];
  snprintf(line, sizeof line, "{%s}", ses_last_error);
  fe_print(line, 1);
  fe_refresh();
  if (!macro_running && !gui_file_refresh) {
    // A message box has no markup: the text as the session shows it.
    if (gathering)
      gathered.push_back(ses_plain_text(ses_last_error));
    else if (kit::started())
      error_notice(ses_plain_text(ses_last_error));
  } else if (ses_quit_on_error) {
    ses_exit_status = 1;
    char quit_line[] = "quit ;on error";
    cmd_execute(cur_device, quit_line);
  }
}

// ---- quitting ----

int gui_confirm_quit() {
  kit::notice_spec spec;
  spec.title = gui_product_title();
  spec.cancel = true;
  if (gui_run_modal(centred_notice("Are you sure you want to quit?", spec)) != "Ok") return 1;
  gui_run_line("quit");
  return 0;
}

void fe_quit() {
  try {
    kit::pref_record* root = kit::prefs_root();
    int save = 0;
    if (root && root->get_int("SavePos", &save) && save) {
      pref_save_devices(root);
      pref_save_windows(root);
      kit::prefs_flush();
    }
  } catch (const kit::error& e) {
    // With the file and the reason; on the error stream too, since the
    // session ends with the program.
    std::string text = std::string("Error saving window positions: ") + e.what();
    fprintf(stderr, "%s\n", text.c_str());
    fe_report_error(text.c_str());
  }
  gui_end_program(-1);
}

void gui_end_program(int status) {
  // The windows go one by one below; hidden first, all at once, none of
  // them hands the keyboard to the next as it goes.
  if (kit::dialog* m = gui_main_dialog())
    if (auto* area = dynamic_cast<kit::doc_area*>(m->find("Main_View"))) area->hide_for_teardown();
  fe_close_windows(FE_EVERY_DEVICE);
  gui_quitting = 1;
  cmd_macro_abort_all();
  gui_cfg_quit();
  kit::event_post(kit::event_new(gui_quit_event, reinterpret_cast<void*>(intptr_t(status) + 1)));
}

// ---- the wait command ----

namespace {

// Each wait has its own number: a timer or a Cancel acts only on the wait
// it belongs to, never on one that began after it.
int wait_id = 0;
kit::dialog_ref wait_box;

void wait_finish(int id) {
  if (id != wait_id) return;
  kit::dialog* box = wait_box.get();
  wait_box = nullptr;
  if (box) box->destroy();
  if (!gui_wait_flag) return;
  gui_wait_flag = 0;
  fe_data_changed(FE_EVERY_DEVICE, 0);
}

int wait_timer_event(kit::event* e) {
  wait_finish(int(intptr_t(e->data)));
  return 1;
}

}  // namespace

void gui_wait_end_box() {
  kit::dialog* box = wait_box.get();
  wait_box = nullptr;
  if (box) box->destroy();
}

void fe_wait_box() {
  fe_refresh();
  gui_wait_end_box();
  int id = ++wait_id;
  kit::notice_spec spec;
  spec.title = gui_product_title();
  spec.ok_button = false;
  spec.cancel = true;
  kit::dialog* box = centred_notice("Wait command: Press Cancel to continue", spec);
  box->set_input_modal(true);
  box->on_close = [id](kit::dialog*) {
    wait_finish(id);
    return false;
  };
  wait_box = box;
  gui_wait_flag = 1;
  box->open();
  if (cmd_ps.kind[2] != TOK_END && cmd_ps.count >= 2) {
    int seconds = int(cmd_ps.val[2].lo);
    kit::event_post(kit::event_new(wait_timer_event, reinterpret_cast<void*>(intptr_t(id))),
                    seconds < 0 ? 0 : seconds, 0);
  }
}

void fe_wait_poll() {
  if (!gui_cfg.wait_poll) return;
  gui_wait_flag = 1;
  kit::event_post(kit::event_new(gui_wait_poll_event, nullptr));
}

// ---- questions ----

int fe_ask_overwrite() {
  kit::notice_spec spec;
  spec.title = gui_product_title();
  spec.ok = "Append";
  spec.alternative = "Overwrite";
  spec.cancel = true;
  std::string a = gui_run_modal(centred_notice("A file with that name currently exists", spec));
  return a == "Ok" ? 'a' : a == "Alternative" ? 'o' : 'c';
}

int fe_edit_field(char* text, int first_column) {
  int len = int(strnlen(text, LINE_MAX_CHARS - 1));
  int plen = first_column < 0 ? 0 : first_column > len ? len : first_column;
  kit::dialog* d = kit::dialog_load("Interact_Input");
  d->get<kit::label>("Prompt")->set_text(std::string(text, size_t(plen)));
  kit::field* input = d->get<kit::field>("Input");
  input->set_text(text + plen);
  // The field shows the whole text it edits (an accumulator's three values
  // are long), with room to type more.
  input->set_preferred_size(input->get_font().text_width(input->text() + "00000000") + 12, 0);
  d->place(kit::place_at::centre, kit::place_at::centre);
  kit::button* b = gui_run_modal_keep(d);
  int key = plat::TERM_KEY_ESCAPE;
  if (b && b->role() == kit::role::ok) {
    std::string prompt = d->get<kit::label>("Prompt")->text().substr(0, 99);
    std::string input = d->get<kit::field>("Input")->text().substr(0, 99);
    snprintf(text, LINE_MAX_CHARS, "%s %s", prompt.c_str(), input.c_str());
    key = plat::TERM_KEY_ENTER;
  } else {
    ses_show_prompt();
  }
  d->destroy();
  return key;
}

int ses_edit_field(char* text, int, int first_column, const char*) {
  return fe_edit_field(text, first_column);
}

void fe_default_path() {
  if (!cur_inst) return;
  std::string dir = kit::started() ? kit::current_dir() : std::string(DEV_DEFAULT_WORKDIR);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  if (dir.size() >= sizeof cur_inst->workdir) {
    // A cut path would name another folder.
    snprintf(cur_inst->workdir, sizeof cur_inst->workdir, "%s", DEV_DEFAULT_WORKDIR);
    fe_report_error("Path of the current folder too long for a working directory: ./ is used");
    return;
  }
  snprintf(cur_inst->workdir, sizeof cur_inst->workdir, "%s", dir.c_str());
}

// ---- the file chooser ----

namespace {

struct chooser_kind {
  const char* filter;  // null: the configuration's state filter
  const char* save_title;
  const char* open_title;
};
const chooser_kind chooser_kinds[] = {
    {nullptr, "Save State", "Load State"},
    {"COFF", "Save Memory COFF", "Load Memory COFF"},
    {"IO", "Open IO File", "Open IO File"},
    {"Log", "Open Log File", "Open Log File"},
    {"Macro", "Open Log File", "Execute Macro File"},
    {"OMF", "Save Memory OMF", "Load Memory OMF"},
    {"TIO", "Open Timed IO File", "Open Timed IO File"},
    {"Default", "Open List File", "Open List File"},
    {"Default", "Open Stream File", "Open Stream File"},
    {"Dir", "Select Directory", "Select Directory"},
};

}  // namespace

int gui_file_chooser(int (*apply)(kit::file_chooser*, const char* path), int kind, int open) {
  if (kind < 0 || kind > 9) return 0;
  dev_make_current(cur_device);
  const chooser_kind& k = chooser_kinds[kind];
  kit::file_chooser* c = kit::file_chooser_new(
      kind == 9 ? kit::file_chooser::mode::directory
                : open ? kit::file_chooser::mode::open : kit::file_chooser::mode::save);
  if (kind != 9) {
    c->add_filter("Default");
    if (kind != 7) c->add_filter(k.filter ? k.filter : gui_cfg.state_filter);
  }
  c->on_choose = [apply](kit::file_chooser* fc, const std::string& path) {
    if (path.size() > 255) return false;  // a longer path does not fit a command line
    return apply && apply(fc, path.c_str()) != 0;
  };
  std::string dir = cur_inst ? cur_inst->workdir : "";
  if (dir.empty() || dir[0] != '/') dir = kit::current_dir() + "/" + dir;
  c->set_dir(dir);
  c->set_title(open ? k.open_title : k.save_title);
  c->place(kit::place_at::centre, kit::place_at::centre);
  gui_run_chooser(c);
  return 1;
}

// ---- natural size of notices ----

void gui_set_placement_hook() {
  // The text gets room beside it: the wider of the text plus 40 and the
  // row of buttons.
  kit::set_notice_width_rule([](int text_w, int row_w) { return std::max(text_w + 40, row_w); });
}

}  // namespace DSP_NS
