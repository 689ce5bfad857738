// Canonical composition (NFC) of names that recoding decodes from a code page
// that writes accents as combining marks (CP1258 writes Vietnamese tone marks
// that way: "ê" and U+0323 for "ệ").
#pragma once

// Composes length units of text into NFC in place and gives the new length,
// or -1 when it does not fit in capacity units. Characters whose
// decomposition is not a step of Unicode's canonical composition
// (singletons, composition exclusions) and Hangul stay as they are.
int compose_to_nfc(char16_t* text, int length, int capacity);
