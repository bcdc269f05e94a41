// Services every driver shares (portable): error 47 with its coded detail, the completion
// of file names into full paths, and the process-wide data path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/files/os_file.h"

namespace tsl::files {

enum class DeclKind : int32_t {
  kSystem = 0,
  kFile = 1,
  kField = 2,
  kMemoBlob = 3,
  kKey = 4,
  kComponent = 5,
  kUnknown = 6,
};

enum class DeclSide : char { kDeclaration = 'S', kDriver = 'D' };

// The built-in (or overriding) text of a declaration message.
std::string DeclarationMessage(DeclKind kind, int32_t number, DeclSide side);
// The detail code "KIND : item : name : S00003" of a declaration message.
std::string DeclarationCode(DeclKind kind, int32_t number, int32_t item_number,
                            std::string_view item_name, DeclSide side);
// Sets the file error code and text for a bad declaration and answers 47.
int32_t DeclarationError(DeclKind kind, int32_t number, int32_t item_number,
                         std::string_view item_name, DeclSide side);

// The process-wide data path that relative names are placed under (empty unless set).
void SetDataPath(std::string path);
std::string DataPath();

// Completes a file name into a full path with the default extension. Answers 0, 45 for a
// name that is too long, or the system's code when a directory cannot be resolved.
int32_t QualifyFileName(FileSystem& fs, std::string_view name, std::string_view default_extension,
                        bool replace_extension, std::string* full);

}  // namespace tsl::files
