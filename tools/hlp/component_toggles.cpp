/*
 * Turns a package group's code and the path form's summary into warnings about groups that no
 * toggle on the form switches. The component comes from archive::GroupComponent. Component 6 is
 * handled apart, because its switch is bit 0 of field 6's low number. Any other component above
 * the form's field count but below kComponentCount gets a never-installed warning. A documentation
 * group gets one more warning when the form has fewer fields than the documentation component.
 */
#include "tools/hlp/component_toggles.h"

#include "archive/package_format.h"
#include "archive/package_install.h"
#include "control/form_layout.h"

namespace tools::hlp {
namespace {

// A field's code keeps its low number in the lower byte, and CheckDirectoryField takes the high
// number from the upper byte.
constexpr uint16_t kLowNumberMask = 0x00FF;

std::string Fields(const FormSummary& form) {
  return std::to_string(form.fields) + (form.fields == 1 ? " field" : " fields");
}

}  // namespace

std::vector<std::string> ComponentWarnings(uint16_t code, const FormSummary* form) {
  std::vector<std::string> warnings;
  const int component = archive::GroupComponent(code);
  if (component == control::kDirectoryField) {
    std::string text =
        "component 6 has no toggle on the path form: its switch is bit 0 of field 6's low number "
        "(the directory's maximum length)";
    // Without a form only the base text is given. A form with fewer than six fields has no low
    // number to switch on, so the group is never installed.
    if (form != nullptr && form->fields < control::kDirectoryField) {
      text += ", and the form has no field 6, so the group is never installed";
    } else if (form != nullptr) {
      // Example: a low number of 65 is odd, so the group is always installed; 64 is even, so it
      // never is.
      const int low = form->codes[control::kDirectoryField - 1] & kLowNumberMask;
      text +=
          ", which is " + std::to_string(low) +
          ((low & 1) != 0 ? ": the group is always installed" : ": the group is never installed");
    }
    warnings.push_back(text);
  } else if (form != nullptr && component > form->fields && component < archive::kComponentCount) {
    warnings.push_back("component " + std::to_string(component) +
                       " has no toggle on the path form, which has " + Fields(*form) +
                       ": the group is never installed");
  }
  if (form != nullptr && archive::GroupIsDocumentation(code) &&
      form->fields < archive::kDocumentComponent) {
    warnings.push_back(
        "the path form has no field 5, whose toggle (component 5) writes documentation out: the "
        "group's documentation is never written as a .DOC file");
  }
  return warnings;
}

}  // namespace tools::hlp
