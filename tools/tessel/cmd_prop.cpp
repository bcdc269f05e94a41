// tessel prop [NAME|CODE [INDEX]]: the runtime's property names, codes and types, and what
// a property text and index decode to. Portable.
#include "tools/tessel/command.h"

#include "runtime/core/decimal.h"
#include "runtime/core/string_stack.h"
#include "runtime/window/property_decode.h"
#include "runtime/window/property_names.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace tsl::tessel {
namespace {

using namespace tsl::window;

// The name is printed with %.*s because a string_view need not end in a NUL; the type letters
// follow it.
void PrintEntry(const PropertyName& p) {
  std::printf("%d %.*s %s\n", p.code, static_cast<int>(p.name.size()), p.name.data(),
              PropertyTypeLetters(p.type).c_str());
}

// kNone and any value not listed print "none".
const char* FormName(PropertyForm form) {
  switch (form) {
    case PropertyForm::kPlain: return "plain";
    case PropertyForm::kIndexed: return "indexed";
    case PropertyForm::kNamed: return "named";
    case PropertyForm::kNone: break;
  }
  return "none";
}

// Only numeric text is accepted, and it is converted through the runtime's decimal type. On
// refusal, index is left unchanged.
bool ParseIndex(const char* text, std::int32_t* index) {
  if (!core::IsNumericText(text)) return false;
  *index = core::DecimalToInteger(core::DecimalFromText(text, std::strlen(text)));
  return true;
}

int Run(int argc, char** argv) {
  // --help or -h prints the usage to stderr and exits 0. More than two arguments prints the same
  // line but exits 2.
  if (argc > 3 || (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")))) {
    std::fprintf(stderr, "usage: tessel prop [NAME|CODE [INDEX]]\n");
    return argc > 3 ? 2 : 0;
  }
  if (argc == 1) {
    for (const PropertyName& p : PropertyNames()) PrintEntry(p);
    return 0;
  }
  const std::string_view text = argv[1];
  // The name lookup comes first; only text that is not a known name is decoded as a code.
  const PropertyName* named = FindPropertyName(text);
  if (argc == 2) {
    if (named) {
      PrintEntry(*named);
      return 0;
    }
    // A code: every name it has.
    const PropertyCall call = DecodeProperty(text, 0);
    const auto names = call.code >= 0 ? NamesOfCode(call.code) : std::vector<const PropertyName*>{};
    for (const PropertyName* p : names) PrintEntry(*p);
    // Exits 1 when the code has no names.
    return names.empty() ? 1 : 0;
  }
  std::int32_t index = 0;
  if (!ParseIndex(argv[2], &index)) {
    std::fprintf(stderr, "tessel prop: the index '%s' is not a number\n", argv[2]);
    return 2;
  }
  const PropertyCall call = DecodeProperty(text, index);
  // Text that does not decode exits 1 without a message.
  if (call.form == PropertyForm::kNone) return 1;
  // The decoded code's name: the one given when it has that code, else its first.
  const PropertyName* shown = named && named->code == call.code ? named : nullptr;
  if (!shown) {
    const auto names = NamesOfCode(call.code);
    if (names.empty()) return 1;
    shown = names.front();
  }
  std::printf("%d %.*s %s %s", call.code, static_cast<int>(shown->name.size()), shown->name.data(),
              PropertyTypeLetters(shown->type).c_str(), FormName(call.form));
  // The index is printed for the indexed and named forms only.
  if (call.form != PropertyForm::kPlain) std::printf(" %d", call.index);
  std::printf("\n");
  return 0;
}

}  // namespace

TESSEL_COMMAND("prop", "prop [NAME|CODE [INDEX]]",
               "property names, codes and types; what a property and index decode to", Run);

}  // namespace tsl::tessel
