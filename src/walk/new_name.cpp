#include "walk/new_name.h"

#include "console/wide_text.h"
#include "mapping/rewrite.h"
#include "recoding/folder_cover.h"
#include "recoding/folder_evidence.h"
#include "recoding/recode_name.h"
#include "run/settings.h"

namespace {

const FolderDecisions* folder_decisions = nullptr;
const FolderCover* folder_cover = nullptr;
char last_kind[64] = "";

void remember_kind(const RecodeKind& kind) {
  spell_recode_kind(kind, last_kind, sizeof last_kind);
}

// A name that the kind does not undo plausibly, nor its folder settles, or
// whose repair would not fit, stays as it is.
void recode_or_keep(const char16_t* name, char16_t* out) {
  const RecodeKind kind{settings.recode_form, settings.recode_written, settings.recode_read};
  remember_kind(kind);
  if (!repair_by_kind(kind, folder_decisions, name, out, new_name_capacity))
    copy_text(name, out);
}

// -recode=auto renames a name once, to what its folder's cover made of it,
// every layer of a name misread more than once undone; the new name is no
// name of the cover, and stays.
void cover_or_keep(const char16_t* name, char16_t* out) {
  const CoverRepair* repair =
      folder_cover != nullptr ? find_cover_repair(*folder_cover, name) : nullptr;
  if (repair == nullptr || int(repair->new_name.size()) >= new_name_capacity) {
    copy_text(name, out);
    return;
  }
  remember_kind(cover_kinds()[std::size_t(repair->kind)]);
  copy_text(repair->new_name.c_str(), out);
}

}  // namespace

void use_folder_decisions(const FolderDecisions* decisions) {
  folder_decisions = decisions;
}

void use_folder_cover(const FolderCover* cover) {
  folder_cover = cover;
}

const char* new_name_kind() {
  return settings.recode_form == 0 ? nullptr : last_kind;
}

void make_new_name(const char16_t* name, char16_t* out) {
  if (settings.recode_form == recode_auto) {
    cover_or_keep(name, out);
    return;
  }
  if (settings.recode_form != recode_none) {
    recode_or_keep(name, out);
    return;
  }
  int length = 0;
  while ((out[length] = name[length]) != 0)
    ++length;
  if (length > 0)
    rewrite_name(out, length);
}
