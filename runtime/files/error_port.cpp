// The file layer's error door, kept over a per-thread record of its own until the runtime's
// shared error record is available to this library (portable).
// TODO: forward to runtime/core's error record once it is on main; the tests of this
// library read errors only through these functions, so they stay as they are.
#include "runtime/files/error_port.h"

#include <map>
#include <vector>

namespace tsl::files::errors {
namespace {

struct Record {
  int32_t code = 0;
  std::string text, file_code, file_text;
  const void* file = nullptr;
};

thread_local Record t_record;
thread_local std::vector<Record> t_saved;

const std::map<int32_t, const char*>& Texts() {
  static const std::map<int32_t, const char*> texts = {
      {2, "File Not Found"}, {3, "Path Not Found"}, {4, "Too Many Open Files"},
      {5, "Access Denied"}, {7, "Memory Corrupted"}, {8, "Insufficient Memory"},
      {15, "Bad drive"}, {30, "Entry Not Found"}, {32, "File Is Already Locked"},
      {33, "Record Not Available"}, {35, "Record Not Found"}, {36, "Invalid Data File"},
      {37, "File Not Open"}, {38, "Invalid Key File"}, {40, "Creates Duplicate Key"},
      {43, "Record Is Already Held"}, {45, "Invalid Filename"},
      {46, "Key File Must Be Rebuilt"}, {47, "Invalid Record Declaration"},
      {48, "Unable To Log Transaction"}, {52, "File Already Open"},
      {53, "Invalid Tessel File"}, {54, "No Create Attribute"}, {55, "File Must Be Shared"},
      {56, "LOGOUT Already Active"}, {57, "Invalid Memo File"},
      {63, "Exclusive Access Required"}, {64, "Sharing Violation"},
      {65, "Unable To ROLLBACK Transaction"}, {73, "Memo File Missing"},
      {75, "Invalid Field Type Descriptor"}, {76, "Invalid Index String"},
      {77, "Unable To Access Index"}, {78, "Invalid Number Of Parameters"},
      {79, "Unsupported Data Type In File"}, {80, "Unsupported File Driver Function"},
      {81, "Unknown Error Posted"}, {88, "Invalid Key Length"},
      {89, "Record Changed By Another Station"}, {90, "File System Error"},
      {91, "LOGOUT Not Active"}, {92, "BUILD In Progress"}, {93, "BUILD Cancelled"},
      {95, "Server Not Found"}, {96, "Remote Object Not Found"}, {97, "Stream Error"},
      {100, "Trigger Error"},
  };
  return texts;
}

}  // namespace

std::string TextFor(int32_t code) {
  if (code == 0) code = 81;
  if (auto o = MessageOverride(code)) return *o;
  auto it = Texts().find(code);
  if (it != Texts().end()) return it->second;
  return std::string("Unknown Error Posted : ") + std::to_string(code);
}

std::optional<std::string> MessageOverride(int32_t) { return std::nullopt; }

void Post(int32_t code) {
  t_record.code = code;
  t_record.text = TextFor(code);
  t_record.file = nullptr;
}

void Clear() { t_record = Record{}; }

void SetFileError(std::string_view code_text, std::optional<std::string_view> text) {
  t_record.file_code = std::string(code_text.substr(0, 80));
  if (text)
    t_record.file_text = std::string(text->substr(0, 255));
  else
    t_record.file_text = TextFor(90) + " : " + t_record.file_code;
}

void SetErrorFile(const void* file) { t_record.file = file; }
int32_t Code() { return t_record.code; }
std::string Text() { return t_record.text; }
std::string FileErrorCode() { return t_record.file_code; }
std::string FileErrorText() { return t_record.file_text; }
const void* ErrorFile() { return t_record.file; }
void Save() { t_saved.push_back(t_record); }
void Restore() {
  if (t_saved.empty()) return;
  t_record = t_saved.back();
  t_saved.pop_back();
}

}  // namespace tsl::files::errors
