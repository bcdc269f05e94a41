// tessel event: the runtime's event codes and private window messages with their names,
// from the runtime's own tables. Portable.
#include "tools/tessel/command.h"

#include "runtime/window/events.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace tsl::tessel {
namespace {

// The usage line, shared by --help, the bad-usage message and the TESSEL_COMMAND registration.
constexpr const char kUsage[] = "event [--messages] [--json] [NAME|CODE]";

// Rows hold both event codes and private messages, so both kinds go through the same two printers.
struct Row {
  unsigned code;
  std::string name;  // may be empty (unnamed messages)
};

// The hex column has an upper-case "0x" prefix: 45057 gives "0xB001". Sixteen bytes hold the
// longest 32-bit value, "0xFFFFFFFF", with its terminator.
std::string Hex(unsigned n) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", n);
  return text;
}

// A number in decimal or with 0x; nullopt when `text` is not one.
std::optional<unsigned> Number(const char* text) {
  // Empty text is refused here, because strtoul on it would consume nothing.
  if (!*text) return std::nullopt;
  char* end = nullptr;
  // Only "0x" or "0X" after a leading 0 selects base 16, and those two characters are skipped
  // before strtoul sees the text.
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const unsigned long n = std::strtoul(hex ? text + 2 : text, &end, hex ? 16 : 10);
  // Refuses trailing characters ("12a"), text that consumed nothing ("0x" alone leaves end at text
  // + 2), and values wider than 32 bits where unsigned long is 64 bits.
  if (*end || end == (hex ? text + 2 : text) || n > 0xFFFFFFFFul) return std::nullopt;
  return static_cast<unsigned>(n);
}

void PrintText(const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    // An unnamed row leaves out the third column instead of printing an empty name.
    if (r.name.empty()) std::printf("%u %s\n", r.code, Hex(r.code).c_str());
    else std::printf("%u %s %s\n", r.code, Hex(r.code).c_str(), r.name.c_str());
  }
}

// With single set, one bare object is printed, with no array brackets and no indentation; this is
// used when one entry was asked for.
void PrintJson(const std::vector<Row>& rows, bool single) {
  if (!single) std::printf("[\n");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    std::printf("%s{\"code\": %u, \"hex\": \"%s\", \"name\": ", single ? "" : "  ", r.code,
                Hex(r.code).c_str());
    if (r.name.empty()) std::printf("null}");
    else std::printf("\"%s\"}", r.name.c_str());
    // In list mode every row except the last ends with a comma.
    std::printf("%s\n", !single && i + 1 < rows.size() ? "," : "");
  }
  if (!single) std::printf("]\n");
}

int RunEvent(int argc, char** argv) {
  bool messages = false, json = false;
  const char* wanted = nullptr;
  for (int i = 1; i < argc; ++i) {
    // --help exits as soon as it is reached; a bad argument before it has already exited with 2.
    if (!std::strcmp(argv[i], "--help")) {
      std::printf("usage: tessel %s\n"
                  "Lists the event codes as CODE 0xHEX NAME; with --messages the private\n"
                  "window messages 45057-45103 and the names registered at start-up. A name\n"
                  "(any case, \"EVENT:\" optional) or a code prints that entry alone.\n",
                  kUsage);
      return 0;
    }
    if (!std::strcmp(argv[i], "--messages")) messages = true;
    else if (!std::strcmp(argv[i], "--json")) json = true;
    else if (argv[i][0] == '-' || wanted) {
      std::fprintf(stderr, "usage: tessel %s\n", kUsage);
      return 2;
    } else {
      wanted = argv[i];
    }
  }

  std::vector<Row> rows;
  if (!messages) {
    if (!wanted) {
      for (const window::EventName& e : window::EventNames()) rows.push_back({e.code, std::string(e.name)});
    } else {
      // Text that parses as a number is always taken as a code; only other text is looked up as a
      // name.
      std::optional<unsigned> code = Number(wanted);
      if (!code) code = window::EventFromName(wanted);
      // An event is accepted only when its code has a name, so an unnamed code and a failed name
      // lookup both end as "no event".
      const std::string_view name = code ? window::NameOfEvent(*code) : std::string_view{};
      if (name.empty()) {
        std::fprintf(stderr, "tessel event: no event '%s'\n", wanted);
        return 1;
      }
      rows.push_back({*code, std::string(name)});
    }
  } else if (!wanted) {
    for (const window::PrivateMessageName& m : window::PrivateMessageNames())
      rows.push_back({m.number, std::string(m.name)});
  } else {
    std::optional<unsigned> code = Number(wanted);
    if (!code) code = window::PrivateMessageFromName(wanted);
    // Private messages are checked against their number range instead of by name, so an unnamed
    // number inside the range is accepted and printed without a name.
    if (!code || *code < window::kFirstPrivateMessage || *code > window::kLastPrivateMessage) {
      std::fprintf(stderr, "tessel event: no private message '%s'\n", wanted);
      return 1;
    }
    rows.push_back({*code, std::string(window::NameOfPrivateMessage(*code))});
  }

  // A non-null wanted means exactly one row, which is printed as a single object.
  if (json) PrintJson(rows, wanted != nullptr);
  else PrintText(rows);
  // The registered names have no fixed number: the system hands one out at start-up.
  if (messages && !wanted && !json) {
    std::printf("registered %s\n", std::string(window::kQueryScreenMessageName).c_str());
    std::printf("registered %s\n", std::string(window::kQueryFieldMessageName).c_str());
  }
  return 0;
}

}  // namespace

TESSEL_COMMAND("event", kUsage, "event codes and private window messages with their names",
               RunEvent);

}  // namespace tsl::tessel
