// debugger-gui's share of the start-up, preference, resource and save
// faults both GUI programs take the same way (tests/gui/startup_faults.h).
#include "gui_env.h"
#include "../gui/startup_faults.h"

namespace gui_test {
namespace {

// The template argument is the fixture that the shared cases run on, here this program's GuiTest.
// GoogleTest finds tests by their TEST_F and not by member functions, so a case added to the
// shared header runs in this suite only once a TEST_F below calls it. Each test gets a fresh
// fixture object, so none can count on members that an earlier one set.
class GuiStartFaults : public gui_faults::cases<GuiTest> {};
// A suite of its own: a layout of a thousand windows costs an entry's share.
class GuiLargeLayout : public gui_faults::cases<GuiTest> {};

// Keep the call the last statement of a body: a failed ASSERT inside the shared case returns from
// that case alone, and lines after the call would still run.
TEST_F(GuiStartFaults, SignalDuringSaveLeavesNoTemporaryFile) { signal_during_save(); }
TEST_F(GuiStartFaults, FailingRecordsComeInOneNotice) { failing_records_in_one_notice(); }
TEST_F(GuiStartFaults, RestoreDoesNotWalkEveryWindowPerLine) { restore_does_not_walk_every_window_per_line(); }
TEST_F(GuiStartFaults, HugeArrayLengthsReadOnlyTheRecordsPresent) { huge_array_lengths(); }
TEST_F(GuiStartFaults, RestoredPlacementsStayOnTheScreen) { restored_placements_stay_on_the_screen(); }
TEST_F(GuiStartFaults, RestoreKeepsTheBanner) { restore_keeps_the_banner(); }
TEST_F(GuiStartFaults, NoUsableWindowRecordsGiveTheDefaultPair) {
  no_usable_window_records_give_the_default_pair();
}
TEST_F(GuiStartFaults, UnwritablePreferencesAreReportedAtOnce) {
  preferences_that_cannot_be_written_are_reported_at_once();
}
TEST_F(GuiStartFaults, PreferencesThatAreNoPlainFileAreLeftAlone) {
  preferences_that_are_no_plain_file_are_left_alone();
}
TEST_F(GuiStartFaults, AFailedLayoutSaveNamesTheFile) { a_failed_layout_save_names_the_file(); }
TEST_F(GuiStartFaults, DamagedPreferencesAreWrittenAtQuit) { damaged_preferences_are_written_at_quit(); }
TEST_F(GuiStartFaults, ALayoutCutShortComesBackAsFarAsItCanBeRead) {
  a_layout_cut_short_comes_back_as_far_as_it_can_be_read();
}
// The fixture class gives the suite its name, so a filter of GuiLargeLayout.* runs this test by
// itself and GuiStartFaults.* leaves it out.
TEST_F(GuiLargeLayout, CutShortComesBackAsFarAsItCanBeRead) {
  a_large_layout_cut_short_comes_back_as_far_as_it_can_be_read();
}
TEST_F(GuiStartFaults, MissingResourceItemsRefuseTheWindow) { missing_resource_items_refuse_the_window(); }
// One shared case serves this test and the next three, told apart only by the arguments; the
// second is the name of the item that is missing.
TEST_F(GuiStartFaults, MissingMainWindowItemEndsTheProgram) {
  missing_main_window_item_ends_the_program("", "Main_Menu_Bar");
}
TEST_F(GuiStartFaults, MissingStatusBarEndsTheProgramAtStartUp) {
  missing_main_window_item_ends_the_program("", "StatusBar");
}
// Here the first argument names a resource file, as it does for About_Version below.
TEST_F(GuiStartFaults, MissingPaletteButtonEndsTheProgramAtStartUp) {
  missing_main_window_item_ends_the_program("zelt-common.vr", "Palette_Stop");
}
TEST_F(GuiStartFaults, MissingAboutVersionEndsTheProgramAtStartUp) {
  missing_main_window_item_ends_the_program("zelt-common.vr", "About_Version");
}
TEST_F(GuiStartFaults, OversizedResourceFileEndsTheStartUp) { oversized_resource_file_ends_the_start_up(); }
TEST_F(GuiStartFaults, RenamedMenuEntryIsNamedAtStartUp) { renamed_menu_entry_is_named_at_start_up(); }
TEST_F(GuiStartFaults, MissingFilterTypesNameTheFileThatHoldsThem) {
  missing_filter_types_name_the_file_that_holds_them();
}

}  // namespace
}  // namespace gui_test
