#include "walk/new_name.h"

#include "console/wide_text.h"
#include "mapping/rewrite.h"

void make_new_name(const char16_t* name, char16_t* out) {
  copy_text(name, out);
  const int length = text_length(out);
  if (length > 0)
    rewrite_name(out, length);
}
