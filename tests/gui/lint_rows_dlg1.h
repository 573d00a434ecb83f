// Rows of the lint table (lint_test.cpp): the command dialogs that open
// windows, the breakpoint, run and device dialogs, and the Breakpoints
// window. Choice groups list their toggles in index order.
// clang-format off
    {both, "Watch_Win", "Win_Num", "intfield"},
    {both, "Watch_Win", "Expression", "field"},
    {both, "Watch_Win", "Radix", "choice"},
    {both, "Watch_Win", "Radix/Decimal", "toggle"},
    {both, "Watch_Win", "Radix/Fractional", "toggle"},
    {both, "Watch_Win", "Radix/Floating_Point", "toggle"},
    {both, "Watch_Win", "Radix/Hexadecimal", "toggle"},
    {both, "Watch_Win", "Radix/Unsigned", "toggle"},
    {both, "Memory_Win", "Memory_Map", "list"},
    {both, "Register_Win", "Peripheral", "list"},
    {both, "Breakpoints", "Breakpoint_List", "listview"},
// clang-format on
