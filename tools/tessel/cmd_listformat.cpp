// tessel listformat: a list's format text decoded into its columns, as JSON, or printed
// back as the Format property gives it. Portable.
#include "tools/tessel/command.h"

#include "runtime/controls/list_format.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace tsl::tessel {
namespace {

constexpr const char kListFormatUsage[] = "listformat [--print] FORMAT";
// Indexed by the alignment's enum value, so index 0 to 3 gives L, R, C or D.
constexpr char kAlignLetters[] = "LRCD";

std::string JsonText(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    // The unsigned copy keeps bytes above 0x7F, which are negative as a plain char on some
    // platforms, out of the control-character test.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (u < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// What a column and a group header share, as JSON members (no braces).
std::string PartJson(const controls::ListPart& p) {
  std::string out;
  out += "\"offset\": " + std::to_string(p.offset);
  out += ", \"picture\": " + JsonText(p.picture);
  out += ", \"header\": " + JsonText(p.header);
  out += ", \"header_align\": \"" + std::string(1, kAlignLetters[int(p.header_align())]) + "\"";
  out += ", \"header_offset\": " + std::to_string(p.header_offset);
  out += ", \"flags\": " + std::to_string(p.flags);
  out += ", \"colours\": [";
  // The four colours, separated by commas.
  for (int i = 0; i < 4; ++i) out += (i ? ", " : "") + std::to_string(p.colours[i]);
  out += "], \"header_colours\": [" + std::to_string(p.header_text_colour) + ", " +
         std::to_string(p.header_background_colour) + "]";
  out += ", \"bar_colour\": " + std::to_string(p.bar_colour);
  out += ", \"scroll_width\": " + std::to_string(p.scroll_width);
  out += ", \"style\": " + std::to_string(p.style);
  out += ", \"tip\": " + JsonText(p.tip);
  return out;
}

int RunListFormat(int argc, char** argv) {
  if (argc == 2 && !std::strcmp(argv[1], "--help")) {
    std::printf("usage: tessel %s\n"
                "Decodes a list control's FORMAT text into its columns and groups as JSON, or with\n"
                "--print writes the text the Format property gives back. An invalid FORMAT prints\n"
                "\"error at N\" (the 1-based position of the first error) and exits 1.\n",
                kListFormatUsage);
    return 0;
  }
  // --print counts only as the first of exactly two arguments; any other form needs exactly one
  // argument.
  const bool print = argc == 3 && !std::strcmp(argv[1], "--print");
  if (argc != 2 && !print) {
    std::fprintf(stderr, "usage: tessel %s\n", kListFormatUsage);
    return 2;
  }
  // The FORMAT text is the last argument in both forms.
  const char* text = argv[argc - 1];
  controls::ListFormat format;
  if (!controls::ParseListFormat(text, &format)) {
    // ValidateListFormat is called only after parsing has failed, to find the position of the
    // first error.
    std::fprintf(stderr, "error at %zu\n", controls::ValidateListFormat(text));
    return 1;
  }
  if (print) {
    std::printf("%s\n", controls::PrintListFormat(format).c_str());
    return 0;
  }
  // The JSON is built whole in one string and printed once at the end.
  std::string out = "{\"columns\": [";
  for (size_t i = 0; i < format.columns.size(); ++i) {
    const controls::ListColumn& c = format.columns[i];
    // The first entry opens on a new line without a comma, and each later entry is preceded by
    // ",\n". An empty list stays "[]".
    out += i ? ",\n  {" : "\n  {";
    out += "\"width\": " + std::to_string(c.width);
    out += ", \"align\": \"" + std::string(1, kAlignLetters[int(c.align())]) + "\"";
    out += ", \"field\": " + std::to_string(c.source_field);
    out += ", " + PartJson(c);
    // The index of the group the column belongs to.
    out += ", \"group\": " + std::to_string(c.group) + "}";
  }
  out += format.columns.empty() ? "]" : "\n]";
  out += ", \"groups\": [";
  for (size_t i = 0; i < format.groups.size(); ++i) {
    const controls::ListGroup& g = format.groups[i];
    out += i ? ",\n  {" : "\n  {";
    // The group spans column_count columns, starting at first_column.
    out += "\"first_column\": " + std::to_string(g.first_column);
    out += ", \"columns\": " + std::to_string(g.column_count);
    out += ", " + PartJson(g) + "}";
  }
  out += format.groups.empty() ? "]}" : "\n]}";
  std::printf("%s\n", out.c_str());
  return 0;
}

}  // namespace

TESSEL_COMMAND("listformat", kListFormatUsage, "a list's format text as columns (JSON)",
               RunListFormat);

}  // namespace tsl::tessel
