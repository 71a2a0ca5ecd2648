/*
 * Keeps one live, writable copy of the start table, made on first use; ResetColourSchemes copies
 * the start values back, and Scheme wraps its number with modulo.
 */
#include "ui/colour_schemes.h"

namespace ui {

namespace {

constexpr const ColourSchemeTable& kStartSchemes = os::kStartColourSchemes;

ColourSchemeTable& LiveTable() {
  static ColourSchemeTable table = kStartSchemes;
  return table;
}

}  // namespace

const ColourSchemeTable& StartColourSchemes() {
  return kStartSchemes;
}

ColourSchemeTable& ColourSchemes() {
  return LiveTable();
}

ColourScheme& Scheme(uint8_t number) {
  return LiveTable()[number % kSchemeCount];
}

void ResetColourSchemes() {
  LiveTable() = kStartSchemes;
}

}  // namespace ui
