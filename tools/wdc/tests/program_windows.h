// The windows the program's ten descriptions hold: label, caption, size, timer and the
// control counts over all chains, nested controls included.
#pragma once

#include "runtime/window/description_layout.h"

#include <cstdint>
#include <map>
#include <string>

namespace tsl::wdc::testing {

// One window of a description: the resource it is loaded under, module, label, caption (null for
// none), size and timer; in every row total equals the sum of the controls counts, e.g. 13 = 1 + 2
// + 2 + 8 for the first NBEIP window.
struct WindowRow {
  const char* resource;
  const char* module;
  const char* label;
  const char* caption;  // null: none
  std::int32_t width, height;  // kNotGiven: not given
  std::uint32_t timer;
  int total;
  // Keys are the kind names exactly as the JSON summary writes them, since Expected copies them
  // into its search text.
  std::map<std::string, int> controls;
};

// Used in the table for an unset width or height, which Expected prints as null.
inline constexpr std::int32_t kNG = window::kNotGiven;

// Fifteen rows for the ten descriptions, since NBEIP holds two windows and NBUTIL five; the dump
// test finds each row by text, so row order does not matter, but it expects exactly this many
// objects.
inline const WindowRow kWindows[] = {
    {"NBEIP_RSC", "NBEIP", "$MULTIWINDOW", "Choose items and order", 300, 200, 0, 13,
     {{"PANEL", 1}, {"GROUP", 2}, {"LIST", 2}, {"BUTTON", 8}}},
    {"NBEIP_RSC", "NBEIP", "$TXTWINDOW", "Caption", 300, 200, 0, 3, {{"TEXT", 1}, {"BUTTON", 2}}},
    {"NBERROR_RSC", "NBERROR", "$WINDOW", "Error", 320, 96, 0, 10,
     {{"IMAGE", 1}, {"LIST", 1}, {"BUTTON", 8}}},
    {"NBPOPUP_RSC", "NBPOPUP", "P11$W", nullptr, kNG, kNG, 50, 0, {}},
    {"NBQUERY_RSC", "NBQUERY", "P3$W", "Query by Example Settings", kNG, kNG, 0, 6,
     {{"SHEET", 1}, {"TAB", 2}, {"BUTTON", 3}}},
    {"NBUTIL_RSC", "NBUTIL", "P91$SCREEN", nullptr, 109, 116, 0, 62,
     {{"BOX", 2}, {"kind 1", 1}, {"STRING", 7}, {"LINE", 2}, {"BUTTON", 50}}},
    {"NBUTIL_RSC", "NBUTIL", "P93$SCREEN", "Calendar", 208, 136, 0, 63,
     {{"PANEL", 1}, {"kind 1", 3}, {"STRING", 7}, {"BUTTON", 52}}},
    {"NBUTIL_RSC", "NBUTIL", "P95$SCREEN", nullptr, 130, 120, 0, 18,
     {{"PANEL", 3}, {"REGION", 1}, {"BUTTON", 12}, {"PROMPT", 1}, {"kind 1", 1}}},
    {"NBUTIL_RSC", "NBUTIL", "P97$SCREEN", nullptr, 128, 124, 0, 18,
     {{"PANEL", 3}, {"REGION", 1}, {"BUTTON", 12}, {"PROMPT", 1}, {"kind 1", 1}}},
    {"NBUTIL_RSC", "NBUTIL", "P99$SCREEN", nullptr, 130, 124, 0, 32,
     {{"PANEL", 3}, {"BUTTON", 3}, {"PROMPT", 10}, {"kind 1", 1}, {"BOX", 9}, {"REGION", 6}}},
    {"ASCMEON_RSC", "ASCMETA$ASCMEon", "P5$BUILDERWINDOW", "ASCII Driver String Builder", 182, 110,
     0, 15,
     {{"CHECK", 2}, {"PROMPT", 3}, {"ENTRY", 3}, {"OPTION", 1}, {"RADIO", 3}, {"BUTTON", 3}}},
    {"GLYPHSHOW001_RSC", "Glyphshow$Glyphshow001", "P1$APPFRAME", "Clear Type Font Example", 505,
     318, 0, 9,
     {{"MENUBAR", 1}, {"MENU", 2}, {"ITEM", 4}, {"TOOLBAR", 1}, {"BUTTON", 1}}},
    {"GLYPHSHOW002_RSC", "Glyphshow$Glyphshow002", "P1$WINDOW", "Entry & Text Control", 364, 197,
     0, 22, {{"STRING", 4}, {"PROMPT", 8}, {"ENTRY", 4}, {"TEXT", 4}, {"BUTTON", 2}}},
    {"GLYPHSHOW003_RSC", "Glyphshow$Glyphshow003", "P1$WINDOW", "Window in X6 Runtime", 292, 211,
     0, 2, {{"IMAGE", 1}, {"BUTTON", 1}}},
    {"GLYPHSHOW004_RSC", "Glyphshow$Glyphshow004", "P1$WINDOW", nullptr, 300, 185, 0, 8,
     {{"PANEL", 3}, {"PROMPT", 2}, {"IMAGE", 2}, {"STRING", 1}}},
};

}  // namespace tsl::wdc::testing
