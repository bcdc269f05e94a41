// The file layer's error door over the runtime's per-thread error record (portable).
#include "runtime/files/error_port.h"

#include "runtime/core/error_record.h"

namespace tsl::files::errors {

void Post(int32_t code) { core::PostError(code); }
void Clear() { core::ClearError(); }

void SetFileError(std::string_view code_text, std::optional<std::string_view> text) {
  const std::string code(code_text);
  if (text) {
    const std::string t(*text);
    core::SetFileError(code.c_str(), t.c_str());
  } else {
    core::SetFileError(code.c_str(), nullptr);
  }
}

void SetErrorFile(const void* file) { core::SetErrorFile(file); }
int32_t Code() { return core::GetErrorCode(); }
std::string Text() { return core::ErrorText(); }
std::string FileErrorCode() { return core::FileErrorCode(); }
std::string FileErrorText() { return core::FileErrorText(); }
const void* ErrorFile() { return core::GetErrorFile(); }
std::string TextFor(int32_t code) { return core::ErrorTextFor(code); }

std::optional<std::string> MessageOverride(int32_t number) {
  // Declaration messages live above the string table's range (100000 and up), so only an
  // override can give them a text; anything else reads as the unknown-number text.
  std::string text = core::ErrorTextFor(number);
  if (text.rfind("Unknown Error Posted", 0) == 0) return std::nullopt;
  return text;
}

void Save() { core::SaveErrorState(); }
void Restore() { core::RestoreErrorState(); }

}  // namespace tsl::files::errors
