// Whole-name recoding: undoing one misreading of a name as a whole.
#pragma once

#include "recoding/recode_kind.h"

// Undoes the kind's misreading of the whole terminated name into out
// (capacity units with the terminator): every unit encodes, the bytes decode
// (strict UTF-8 for utf8-as), and the result differs from the name. A raw
// name must hold bytes that are not UTF-8. False, with out undefined, when
// the name does not undo.
bool undo_misreading(const RecodeKind& kind, const char16_t* name, char16_t* out, int capacity);

// Undoes the misreading when the result is plausible, or when it is one layer
// of a name misread twice or more whose next layer undoes plausibly in turn;
// false leaves the name alone. A read-as repair must come out without any
// oddity.
bool recode_name(const RecodeKind& kind, const char16_t* name, char16_t* out, int capacity);
