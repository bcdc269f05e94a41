// Proves that text drawn with DEFAULT_QUALITY follows the desktop's font smoothing
// setting under Wine, as the demonstration's ClearType relies on, and that "Tahoma" is
// Wine's Tahoma and not a substitute. Win32; runs under Wine with a display.
//
// The expectation comes from the environment: smoothing on unless
// TSL_EXPECT_FONT_SMOOTHING=off, which tests/scripts/cleartype_off.sh sets after
// writing FontSmoothing "0" in the prefix of whole-program tests. The test first checks
// that the registry says what is expected, then counts coloured pixels: subpixel
// smoothing leaves coloured fringes on black text, grey smoothing and plain text none.
#include "runtime/core/win32/windows_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kLine[] = "The quick brown fox jumps over the lazy dog 0123456789";
constexpr int kWidth = 420;
constexpr int kHeight = 32;
// A pixel counts as coloured when its channels differ by more than this; grey
// anti-aliasing and black text on white never do.
constexpr int kColourThreshold = 30;
// One line of kLine in Tahoma shows about 1,580 coloured pixels at 13 px and 1,140 at
// 11 px with subpixel smoothing (Wine 8). Well below either, well above noise.
constexpr int kMinColouredWithSmoothing = 300;

bool ExpectSmoothing() {
  const char* v = std::getenv("TSL_EXPECT_FONT_SMOOTHING");
  return !(v && std::strcmp(v, "off") == 0);
}

int CountColoured(const std::vector<DWORD>& pixels) {
  int n = 0;
  for (DWORD p : pixels) {
    int b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
    if (std::max({r, g, b}) - std::min({r, g, b}) > kColourThreshold) ++n;
  }
  return n;
}

HFONT MakeTahoma(int pixel_height) {
  return CreateFontA(-pixel_height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, "Tahoma");
}

// A top-down 32-bit DIB section with its memory DC.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  DWORD* bits = nullptr;

  Canvas() {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = kWidth;
    bi.bmiHeader.biHeight = -kHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<DWORD*>(p);
    if (bitmap) old = SelectObject(dc, bitmap);
  }
  ~Canvas() {
    if (old) SelectObject(dc, old);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
  }
  std::vector<DWORD> Pixels() {
    GdiFlush();
    return std::vector<DWORD>(bits, bits + kWidth * kHeight);
  }
};

int ColouredInDib(int pixel_height) {
  Canvas canvas;
  if (!canvas.bits) return -1;
  std::fill(canvas.bits, canvas.bits + kWidth * kHeight, 0x00FFFFFFu);
  HFONT font = MakeTahoma(pixel_height);
  HGDIOBJ old = SelectObject(canvas.dc, font);
  SetBkMode(canvas.dc, TRANSPARENT);
  SetTextColor(canvas.dc, RGB(0, 0, 0));
  TextOutA(canvas.dc, 2, 4, kLine, static_cast<int>(std::strlen(kLine)));
  int n = CountColoured(canvas.Pixels());
  SelectObject(canvas.dc, old);
  DeleteObject(font);
  return n;
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// The same line in a STATIC control on a shown window, read back from the screen.
int ColouredInStatic(int pixel_height) {
  HWND top = CreateWindowExA(0, "STATIC", "cleartype", WS_POPUP | WS_VISIBLE, 10, 10,
                             kWidth + 20, kHeight + 20, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
  if (!top) return -1;
  HWND label = CreateWindowExA(0, "STATIC", kLine, WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10,
                               kWidth, kHeight, top, nullptr, GetModuleHandleA(nullptr),
                               nullptr);
  HFONT font = MakeTahoma(pixel_height);
  SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  UpdateWindow(top);
  Pump();
  int n = -1;
  {
    Canvas canvas;
    HDC screen = GetDC(label);
    if (canvas.bits && screen &&
        BitBlt(canvas.dc, 0, 0, kWidth, kHeight, screen, 0, 0, SRCCOPY)) {
      n = CountColoured(canvas.Pixels());
    }
    if (screen) ReleaseDC(label, screen);
  }
  DestroyWindow(top);
  DeleteObject(font);
  return n;
}

std::string DesktopValue(const char* name) {
  char buf[64] = {};
  DWORD size = sizeof(buf);
  DWORD type = 0;
  if (RegGetValueA(HKEY_CURRENT_USER, "Control Panel\\Desktop", name, RRF_RT_ANY, &type, buf,
                   &size) != ERROR_SUCCESS) {
    return "<missing>";
  }
  if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(buf));
  return std::string(buf);
}

TEST(ClearType, TheDesktopSettingIsTheExpectedOne) {
  // Read once per process by Wine's font code, so it was in place before this started.
  EXPECT_EQ(DesktopValue("FontSmoothing"), ExpectSmoothing() ? "2" : "0");
  EXPECT_EQ(DesktopValue("FontSmoothingType"), "2");
  EXPECT_EQ(DesktopValue("FontSmoothingOrientation"), "1");
}

TEST(ClearType, TahomaIsWineTahomaNotASubstitute) {
  Canvas canvas;
  HFONT font = MakeTahoma(13);
  HGDIOBJ old = SelectObject(canvas.dc, font);
  char face[LF_FACESIZE] = {};
  GetTextFaceA(canvas.dc, sizeof(face), face);
  EXPECT_STREQ(face, "Tahoma");
  // The face name can echo the request; the font file's own names cannot.
  std::vector<char> buf(4096);
  auto* otm = reinterpret_cast<OUTLINETEXTMETRICA*>(buf.data());
  ASSERT_NE(GetOutlineTextMetricsA(canvas.dc, static_cast<UINT>(buf.size()), otm), 0u);
  std::string family = buf.data() + reinterpret_cast<UINT_PTR>(otm->otmpFamilyName);
  std::string full = buf.data() + reinterpret_cast<UINT_PTR>(otm->otmpFullName);
  EXPECT_EQ(family, "Tahoma") << "full name: " << full;
  EXPECT_EQ(full.find("Liberation"), std::string::npos) << full;
  // Wine's Tahoma at -13 measures a cell height of 16 and an average width of 8.
  EXPECT_EQ(otm->otmTextMetrics.tmHeight, 16);
  EXPECT_EQ(otm->otmTextMetrics.tmAveCharWidth, 8);
  SelectObject(canvas.dc, old);
  DeleteObject(font);
}

TEST(ClearType, DefaultQualityTextFollowsTheDesktopSetting) {
  const bool on = ExpectSmoothing();
  struct Case {
    const char* where;
    int (*measure)(int);
    int pixel_height;
  };
  const Case cases[] = {
      {"DIB section", ColouredInDib, 13},
      {"DIB section", ColouredInDib, 11},
      {"STATIC control", ColouredInStatic, 13},
      {"STATIC control", ColouredInStatic, 11},
  };
  for (const Case& c : cases) {
    int n = c.measure(c.pixel_height);
    std::printf("%s, Tahoma %d px: %d coloured pixels\n", c.where, c.pixel_height, n);
    ASSERT_GE(n, 0) << c.where << " could not be measured";
    if (on) {
      EXPECT_GT(n, kMinColouredWithSmoothing) << c.where << ", " << c.pixel_height << " px";
    } else {
      EXPECT_EQ(n, 0) << c.where << ", " << c.pixel_height << " px";
    }
  }
}

}  // namespace
