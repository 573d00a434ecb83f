// Rows of the lint table: the code windows (Source, Assembly, Calls, List).
// Included inside the table of lint_test.cpp.
    {both, "Source", "Source_Text", "canvas"},
    {both, "Source", "Source_Scroll", "scrollbar"},
    {both, "Assembly", "Asm_List", "listview"},
    {both, "Assembly", "Ruler", "ruler"},
    {both, "Assembly", "Asm_Scroll", "scrollbar"},
    {both, "Assembly", "Scroll_To", "field"},
    {both, "Calls", "Calls_List", "listview"},
    {both, "List", "List_Text", "textview"},
