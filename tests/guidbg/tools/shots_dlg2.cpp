// Pictures of the memory, register, C, listing, log, redirect, stream,
// save and load dialogs and of the help window, over a session with
// watches, streams, a log and a redirection (gui_shots OUT).
#include <cstdio>
#include <string>

#include "gui/dialogs.h"
#include "gui/gui.h"
#include "gui/menu.h"

namespace hw {
kit::field* gui_command_line();
}

namespace {

// Types a line into the command field and presses Return, as a user would. Without a command field
// it does nothing, so the line is dropped silently.
void type(const std::string& line) {
  kit::field* f = hw::gui_command_line();
  if (!f) return;
  // Text left in the field would otherwise run together with the new line.
  f->set_text("");
  f->type(line);
  f->key_return();
}

// Finds a dialog by its resource name among the current windows. A match counts only while it is
// alive and open, so one already closed is passed over; null when none is left.
kit::dialog* shown(const char* name) {
  for (kit::dialog* d : kit::windows())
    if (d->name() == name && d->alive() && d->is_open()) return d;
  return nullptr;
}

void shot(const std::string& out, kit::dialog* d, const std::string& name) {
  // Pending events are handled first, so that the picture shows the dialog after its latest
  // changes.
  kit::process_events();
  std::string path = out + "/" + name;
  kit::screenshot(d, path);
  std::printf("%s\n", path.c_str());
}

}  // namespace

// The session is filled first, so that the dialogs opened afterwards have watches, streams, logs
// and a redirection behind them.
void dlg2_shots(const std::string& out) {
  type("watch r0");
  type("watch h x:$10");
  type("output #1 x:$10 o1");
  type("output #3 x:$12 term");
  type("input #2 p:$100 loop.lod");
  type("redirect stdout red.txt");
  type("log s shots");
  type("log v");
  // One row per picture: how to open the dialog, the name to find it by, and an optional step that
  // fills fields; null pictures it as it opens.
  const struct {
    void (*show)();
    const char* name;
    void (*fill)(kit::dialog*);
  } dialogs[] = {
      {hw::dlg_set_radix_show, "Set_Radix",
       [](kit::dialog* d) {
         d->get<kit::list>("Regs/Registers")->select_text("r0");
         d->get<kit::field>("Memory/Start_Addr")->set_text("$100");
       }},
      {hw::dlg_set_def_radix_show, "Set_Def_Radix", nullptr},
      {hw::dlg_copy_mem_show, "Copy_Mem", nullptr},
      {hw::dlg_change_mem_show, "Change_Mem", [](kit::dialog* d) { d->get<kit::field>("Value")->set_text("$12"); }},
      {hw::dlg_change_reg_show, "Change_Reg", nullptr},
      {hw::dlg_disp_reg_show, "Disp_Reg", nullptr},
      {hw::dlg_disp_mem_show, "Disp_Mem", nullptr},
      {hw::dlg_disassemble_show, "Disassemble", nullptr},
      {hw::dlg_type_show, "Type", nullptr},
      {hw::dlg_add_watch_show, "Add_Watch", nullptr},
      {hw::dlg_watch_off_show, "Watch_Off", nullptr},
      {hw::dlg_where_show, "Where", nullptr},
      {hw::dlg_evaluate_show, "Evaluate", nullptr},
      {hw::dlg_list_file_show, "List_File", nullptr},
      {hw::dlg_log_close_show, "Log_Close", nullptr},
      {hw::dlg_redir_off_show, "Redir_Off", nullptr},
      {hw::dlg_redir_stream_show, "Redir_Stream", nullptr},
      {hw::dlg_output_open_zelt_show, "Output_Open_ZELT", nullptr},
      {hw::dlg_input_open_zelt_show, "Input_Open_ZELT", nullptr},
      {hw::dlg_output_close_show, "Output_Close", nullptr},
      {hw::dlg_input_close_show, "Input_Close", nullptr},
      {[] { hw::dlg_save_mem_show(5); }, "Save_Mem", nullptr},
      {hw::dlg_load_coff_show, "Load_COFF", nullptr},
  };
  for (const auto& s : dialogs) {
    s.show();
    kit::dialog* d = shown(s.name);
    // A dialog that did not open costs only its own picture.
    if (!d) continue;
    if (s.fill) s.fill(d);
    // Set_Radix, for example, gives dialog-Set_Radix.png.
    shot(out, d, "dialog-" + std::string(s.name) + ".png");
    // Cancel, not the accepting button, so that filled-in values are not carried out.
    d->press(d->get<kit::button>("Cancel"));
    kit::process_events();
  }
  hw::gui_help_show();
  if (kit::dialog* h = hw::gui_help_window()) {
    shot(out, h, "window-help.png");
    h->press(h->get<kit::button>("Close"));
  }
  // Logging, redirection and input end here, before the caller types its next commands.
  type("log off s");
  type("log off v");
  type("redirect stdout off");
  type("input off");
}
