// tessel eval: EVALUATE of an expression, with variables bound from the command line.
// Portable.
#include "tools/tessel/command.h"

#include "runtime/core/error_record.h"
#include "runtime/core/string_stack.h"
#include "runtime/format/calendar.h"
#include "runtime/format/env_file.h"
#include "runtime/format/eval_stack.h"
#include "runtime/format/evaluator.h"
#include "runtime/format/locale.h"
#include "runtime/format/locale_source.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tsl::tessel {
namespace {

constexpr const char kUsage[] =
    "eval [--] EXPR [--bind NAME=VALUE ...] [--env FILE] [--today SERIAL]";

// A bound value from NAME=VALUE: a whole number binds a LONG, another number a REAL,
// anything else a STRING.
struct Binding {
  std::string name;
  std::int32_t long_value = 0;
  double real_value = 0;
  std::string text;
  // Points at one of the three value fields of this same object, so a Binding must not move once
  // parsed; RunEval keeps each behind a unique_ptr so vector growth leaves it in place.
  std::unique_ptr<format::BoundValue> variable;
};

// Fails only when there is no '=' or the name is empty. The value is tried first as a base-10
// whole number within 32 bits, then as any number strtod takes, else kept as text: "n=42" binds
// LONG 42, "n=4.5" or "n=1e3" binds REAL, and "n=abc" or "n=" binds STRING.
bool ParseBinding(const char* arg, Binding& b) {
  const char* eq = std::strchr(arg, '=');
  if (!eq || eq == arg) return false;
  b.name.assign(arg, eq);
  b.text = eq + 1;
  char* end = nullptr;
  long whole = std::strtol(b.text.c_str(), &end, 10);
  if (!b.text.empty() && *end == '\0' && whole >= INT32_MIN && whole <= INT32_MAX) {
    b.long_value = static_cast<std::int32_t>(whole);
    b.variable = std::make_unique<format::LongVariable>(&b.long_value);
    return true;
  }
  double real = std::strtod(b.text.c_str(), &end);
  if (!b.text.empty() && *end == '\0') {
    b.real_value = real;
    b.variable = std::make_unique<format::RealVariable>(&b.real_value);
    return true;
  }
  b.variable = std::make_unique<format::TextVariable>(&b.text);
  return true;
}

// Replaces the process's locale data by the defaults plus the settings file given.
bool LoadSettings(const char* path) {
  // The file is read first, so an unreadable path leaves the locale alone and makes RunEval exit
  // 1. Otherwise a fresh locale built from the platform source gets the file's settings applied on
  // top.
  const format::LocaleSource& source = format::PlatformLocaleSource();
  std::string bytes;
  if (!source.ReadFile(path, &bytes)) {
    std::fprintf(stderr, "tessel eval: cannot read settings file '%s'\n", path);
    return false;
  }
  format::LocaleData data = format::BuildLocale(source);
  format::ApplySettingsFile(bytes, source, &data);
  format::InstallLocaleForTesting(data);  // one thread, before anything reads it
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: tessel %s\n", kUsage);
  return 2;
}

int RunEval(int argc, char** argv) {
  if (argc == 2 && !std::strcmp(argv[1], "--help")) {
    std::printf("usage: tessel %s\n"
                "Prints the result of EVALUATE on one line (a truth value as 1 or an empty line).\n"
                "  --bind NAME=VALUE  binds NAME: a whole number as LONG, a number as REAL, else STRING\n"
                "  --env FILE         reads FILE as the settings file (locale, case and collation tables)\n"
                "  --today SERIAL     fixes TODAY and the two-digit-year window at that date (a date\n"
                "                     serial number; 4 is 1 January 1801)\n"
                "  --                 ends the options: the next argument is EXPR even if it starts\n"
                "                     with \"--\"\n"
                "On an error prints its number and text on stderr and exits 1; bad usage exits 2.\n",
                kUsage);
    return 0;
  }
  const char* expr = nullptr;
  std::vector<std::unique_ptr<Binding>> bindings;
  // Options are handled in order in a single pass, so --env and --today take effect as they are
  // met, all before EXPR is evaluated.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--bind")) {
      if (++i >= argc) return Usage();
      auto b = std::make_unique<Binding>();
      if (!ParseBinding(argv[i], *b)) return Usage();
      bindings.push_back(std::move(b));
    } else if (!std::strcmp(argv[i], "--env")) {
      if (++i >= argc) return Usage();
      if (!LoadSettings(argv[i])) return 1;
    } else if (!std::strcmp(argv[i], "--today")) {
      if (++i >= argc) return Usage();
      char* end = nullptr;
      const long long v = std::strtoll(argv[i], &end, 10);
      // The whole argument must be a number within 32-bit range; whether it is a valid serial is
      // left to FixCurrentDate.
      if (end == argv[i] || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return Usage();
      // TODAY, AGE's default base and the window that places two-digit years all read
      // the calendar's current date.
      if (!format::FixCurrentDate(static_cast<std::int32_t>(v))) {
        std::fprintf(stderr, "tessel eval: %s is not a date serial number (4 to %d)\n", argv[i],
                     static_cast<int>(format::kLastSerial));
        return 2;
      }
    } else if (!std::strcmp(argv[i], "--") && !expr && i + 1 < argc) {
      expr = argv[++i];
    } else if (!std::strncmp(argv[i], "--", 2)) {
      std::fprintf(stderr, "tessel eval: unknown option '%s'\n", argv[i]);
      return Usage();
    } else if (!expr) {
      expr = argv[i];
    } else {
      return Usage();
    }
  }
  if (!expr) return Usage();

  // The program's road: bindings in the thread's context, EVALUATE on the value stack,
  // its error in the thread's error record.
  format::EvalContext* ctx = format::ThreadEvalContext();
  // With no context for this thread the bindings are not applied.
  if (ctx)
    for (const auto& b : bindings) ctx->Bind(b->name, b->variable.get());
  // The expression is pushed on the string stack, and a result string is popped after EVALUATE
  // whether or not it recorded an error; only then is the thread's error code checked.
  core::PushTextCopy(expr);
  format::Evaluate();
  std::string out = core::PopString();
  if (core::GetErrorCode() != 0) {
    std::fprintf(stderr, "error %d: %s\n", static_cast<int>(core::GetErrorCode()), core::ErrorText().c_str());
    return 1;
  }
  // The result's bytes reach stdout unchanged, so a false truth value prints as an empty line.
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}

}  // namespace

TESSEL_COMMAND("eval", kUsage, "EVALUATE an expression and print its result", RunEval);

}  // namespace tsl::tessel
