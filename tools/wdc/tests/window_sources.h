// The program's window description sources, read from the source tree for the tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace tsl::wdc::testing {

// File name -> text of every app/windows/*.wd.
inline std::map<std::string, std::string> ProgramWindowSources() {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(TSL_WINDOW_SOURCES)) {
    if (entry.path().extension() != ".wd") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    out[entry.path().filename().string()] = text.str();
  }
  return out;
}

}  // namespace tsl::wdc::testing
