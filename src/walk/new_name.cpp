#include "walk/new_name.h"

#include "console/wide_text.h"
#include "mapping/rewrite.h"
#include "recoding/folder_evidence.h"
#include "recoding/recode_name.h"
#include "run/settings.h"

namespace {

const FolderDecisions* folder_decisions = nullptr;

// A name that the kind does not undo plausibly, nor its folder settles, or
// whose repair would not fit, stays as it is.
void recode_or_keep(const char16_t* name, char16_t* out) {
  const RecodeKind kind{settings.recode_form, settings.recode_written, settings.recode_read};
  if (recode_name(kind, name, out, new_name_capacity))
    return;
  if (folder_decisions != nullptr && is_settled(*folder_decisions, name) &&
      undo_misreading(kind, name, out, new_name_capacity))
    return;
  copy_text(name, out);
}

}  // namespace

void use_folder_decisions(const FolderDecisions* decisions) {
  folder_decisions = decisions;
}

void make_new_name(const char16_t* name, char16_t* out) {
  if (settings.recode_form != recode_none) {
    recode_or_keep(name, out);
    return;
  }
  copy_text(name, out);
  const int length = text_length(out);
  if (length > 0)
    rewrite_name(out, length);
}
