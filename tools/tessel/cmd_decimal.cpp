// tessel decimal A OP B: exact decimal arithmetic on the command line, through the
// decimal stack. Portable.
#include "tools/tessel/command.h"

#include "runtime/core/decimal_stack.h"
#include "runtime/core/string_stack.h"

#include <cstdio>
#include <cstring>

namespace tsl::tessel {
namespace {

using namespace tsl::core;

// The operand's text goes through the string stack and StringToDecimal, as a program's
// would.
void PushOperand(const char* text) {
  PushZText(text);
  StringToDecimal();
}

int Run(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tessel decimal A OP B   (OP: + - * / ^ cmp)\n");
    return 2;
  }
  const char* op = argv[2];
  PushOperand(argv[1]);
  if (!std::strcmp(op, "^")) {
    PushOperand(argv[3]);
    Power(PopDecimalInteger());
  } else {
    PushOperand(argv[3]);
    if (!std::strcmp(op, "+")) Add();
    else if (!std::strcmp(op, "-")) Subtract();
    else if (!std::strcmp(op, "*") || !std::strcmp(op, "x")) Multiply();
    else if (!std::strcmp(op, "/")) Divide();
    else if (!std::strcmp(op, "cmp")) {
      std::printf("%d\n", CompareTop());
      return 0;
    } else {
      DropDecimal();
      DropDecimal();
      std::fprintf(stderr, "tessel decimal: unknown operator '%s' (+ - * / ^ cmp)\n", op);
      return 2;
    }
  }
  char text[80];
  PopDecimalToText(text, sizeof text);
  std::printf("%s\n", text);
  return 0;
}

}  // namespace

TESSEL_COMMAND("decimal", "decimal A OP B",
               "exact decimal arithmetic: OP is + - * / ^ or cmp", &Run);

}  // namespace tsl::tessel
