// Recoding kinds: which misreading a whole-name recoding undoes.
//
//   utf8-as-CP        written in UTF-8, read one byte per character in CP
//   CPW-read-as-CPR   written in code page CPW, read in CPR
//   raw-CP            names stored as bytes (Linux) whose bytes are CP
#pragma once

#include <cstdint>

#include "spelling/nearest.h"

inline constexpr std::int32_t recode_none = 0;
inline constexpr std::int32_t recode_utf8_as = 1;
inline constexpr std::int32_t recode_read_as = 2;
inline constexpr std::int32_t recode_raw = 3;
// -recode=auto: each folder by the kinds that repair it best.
inline constexpr std::int32_t recode_auto = 4;
// Composing a decomposed name, which -recode=auto does too: the built-in
// map nfd-to-nfc.
inline constexpr std::int32_t recode_compose = 5;

inline constexpr std::int32_t recode_utf8_page = 65001;

struct RecodeKind {
  std::int32_t form = recode_none;
  // utf8-as: 65001 and CP; read-as: CPW and CPR; raw: CP and 0.
  std::int32_t written = 0;
  std::int32_t read = 0;
};

// Reads a kind's spelling, or "auto", the whole text; false for anything
// else.
bool parse_recode_kind(const char* text, RecodeKind* kind);

// Writes the kind's spelling ("utf8-as-cp1252") into out.
void spell_recode_kind(const RecodeKind& kind, char* out, int capacity);

// Writes the sentence that a fix run prints for the kind, without a line end:
// "Recoding names written in UTF-8 and read as CP1252."
void describe_recode_kind(const RecodeKind& kind, char* out, int capacity);

// The kinds that detect tries, most common misreadings first: every
// utf8-as kind, the read-as confusions that really happen, and the raw kinds
// where names are bytes. Returns how many were written into kinds.
int detect_kinds(RecodeKind* kinds, int capacity);

inline constexpr int detect_kind_capacity = 192;

// A form of kinds: its spelling with the code pages as CP (or CPW, the one
// written in, and CPR, the one read in), and what it undoes.
struct RecodeForm {
  std::int32_t form;
  const char* pattern;
  const char* meaning;
};

// The forms that this platform takes, in the order in which they are listed;
// returns how many there are.
int recode_forms(const RecodeForm** forms);

// Calls visit with the spelling of every kind of every form.
void for_each_recode_kind(void (*visit)(const char* spelling, void* context), void* context);

// What to offer for a text that is no kind: the kinds nearest to it, and the
// form whose fixed parts it holds (null when it holds those of none).
struct KindSuggestion {
  NearestSpellings nearest;
  const RecodeForm* form = nullptr;
};

KindSuggestion suggest_recode_kind(const char* text);
