// The watch command's side of a watch item: filling it from the parsed line,
// and its value text and printed line on the current device.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/config.h"
#include "core/watch.h"

namespace DSP_NS {

// Fills an item from the expression token at position token of the line
// just parsed: its text as typed, its kind by the token's, the radix; a C
// expression is compiled in the current scope (the old tree freed).
void watch_fill_item(watch_item* w, int32_t radix, int token);
// The value text of an item on the current device ("Invalid Expression" and
// the C layer's texts when it has none).
void watch_value_text(const watch_item* w, char* out, size_t size);
// Prints the item's line: its label, padded to column 40, and its value.
void watch_print_item(const watch_item* w);
// Prints every item of the current device in number order.
void watch_print_all();

}  // namespace DSP_NS
