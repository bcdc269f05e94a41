// The file layer's one door to the thread's error record (portable). Drivers compute codes
// quietly; only the completion step of a driver call and the statement entries post
// through these functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tsl::files::errors {

void Post(int32_t code);
void Clear();
// The driver's own code text and description of the last file error; without a text the
// description becomes the text of 90 followed by " : " and the code text.
void SetFileError(std::string_view code_text, std::optional<std::string_view> text);
void SetErrorFile(const void* file);
int32_t Code();
std::string Text();
std::string FileErrorCode();
std::string FileErrorText();
const void* ErrorFile();
// The text of an error number ("File Not Found" for 2).
std::string TextFor(int32_t code);
// A message override for a number (the TSLMSG settings), if one exists.
std::optional<std::string> MessageOverride(int32_t number);
void Save();
void Restore();

}  // namespace tsl::files::errors
