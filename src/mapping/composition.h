// Composing decomposed names (NFD, as macOS writes them: accents as marks of
// their own, Korean as jamo) by the rules of the built-in map nfd-to-nfc, for
// the runs that repair every kind of damage at once (-recode=auto) and for
// detect, which tells of them.
#pragma once

// Reads the built-in map into the rule lists and builds the rule index; false
// when the program carries no such map.
bool load_composition();

// Whether the terminated name holds a base and a mark that compose.
bool is_decomposed(const char16_t* name);

// Composes every mark of the terminated name in place, as the map's rules do
// one at a time; true when anything changed. Changes nothing before
// load_composition.
bool compose_name(char16_t* name);
