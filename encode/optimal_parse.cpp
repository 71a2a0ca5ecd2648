// The best level's parse (for now the lazy one; the priced parse replaces it).

#include "encode/parse_support.h"

namespace encode {

bool ParseOptimal(EncoderWork& work, const ParseSettings& settings, ParseOutput& out) {
  return ParseLazy(work, settings, out);
}

}  // namespace encode
