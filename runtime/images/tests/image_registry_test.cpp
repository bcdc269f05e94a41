// The type registry and name rules: extension keys, resource names, the lookup order of
// resources and files, and the choice of decoder for data.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/scoped_hook.h"
#include "runtime/images/decoders.h"
#include "runtime/images/dib.h"
#include "runtime/images/image_error.h"
#include "runtime/images/image_limits.h"
#include "runtime/images/image_registry.h"
#include "runtime/images/image_source.h"
#include "runtime/images/tests/test_support.h"

namespace tsl::images::testing {
namespace {

constexpr ModuleId kProgram = 0x400000;
constexpr ModuleId kOtherModule = 0x10000000;

// Resources and files in memory, with a log of every lookup.
class FakeSource : public ImageSource {
 public:
  ModuleId ProgramModule() const override { return kProgram; }
  bool FindImageResource(ModuleId module, const std::string& name, ImageBytes& out) override {
    log.push_back("res " + std::to_string(module == kProgram ? 0 : 1) + " " + name);
    auto it = resources.find({module, name});
    if (it == resources.end()) return false;
    out = Borrow(it->second);
    return true;
  }
  bool ReadFile(const std::string& name, ImageBytes& out, std::uint32_t& time) override {
    log.push_back("file " + name);
    auto it = files.find(name);
    if (it == files.end()) return false;
    out = Borrow(it->second);
    time = 0x12345678;
    return true;
  }
  std::map<std::pair<ModuleId, std::string>, Bytes> resources;
  std::map<std::string, Bytes> files;
  std::vector<std::string> log;
};

class ModuleContext : public ImageContext {
 public:
  ModuleId Module() const override { return kOtherModule; }
};

class Registry : public ::testing::Test {
 protected:
  FakeSource source;
  core::ScopedHook<&SetImageSource> source_hook{&source};
  Bytes bmp = BuildDib(5, 4, 24);
};

TEST(NameRules, ExtensionKeys) {
  struct Row {
    std::string name;
    const char* key;
    bool empty;
  } const rows[] = {
      {"X6Font.jpg", ".jpg", false},
      {"PICT.ICO[2]", ".ICO", false},
      {"SHELL32.DLL[3]", ".DLL", false},
      {"a.ico [2]", ".ico", false},
      {"photo.jpeg", ".jpeg", false},
      {"dir.v1/file", ".v1/f", false},  // the last dot wins, whatever follows it
      {"X6FONT_JPG", "", false},
      {"!ICON:NONE", ".ICO", true},
      {"!icon:Folder", ".ICO", false},
      {"!IMAGE:5", ".I$$", false},
      {std::string("\xFF\x01\x03\x00", 4), ".ICO", false},
      {std::string("\xFF\x02\x00\x00", 4), ".ICO", true},
      {std::string("\xFF\x03\x05\x00", 4), ".I$$", false},
      {std::string("\xFF\x04\x05\x00", 4), ".I$$", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    bool empty = false;
    EXPECT_EQ(ExtensionKey(r.name, &empty), r.key);
    EXPECT_EQ(empty, r.empty);
  }
  EXPECT_EQ(ResourceName("X6Font.jpg"), "X6FONT_JPG");
  EXPECT_EQ(ResourceName("~ov_small.jpg"), "OV_SMALL_JPG");
  EXPECT_EQ(ResourceName("a.b.c"), "A_B_C");
}

TEST(NameRules, RegistryOrderTriesDataDecodersFromTheLastRegistered) {
  std::vector<std::string> with_decoder;
  for (const ImageType& t : ImageTypes())
    if (t.decoder) with_decoder.push_back(t.extension);
  // The host build has no metafile decoders; the rest keep their order.
  std::vector<std::string> raster(with_decoder.end() - 5, with_decoder.end());
  EXPECT_EQ(raster, (std::vector<std::string>{".PNG", ".JPG", ".PCX", ".GIF", ".BMP"}));
  EXPECT_EQ(ImageTypes().size(), 17u);
  EXPECT_STREQ(ImageTypes().front().extension, ".TMP");
}

// Threads that use the registry first all at once get the one registry, whole. (On the
// host each case runs in a process of its own, so this is the registry's first use.)
TEST(NameRules, ThreadsUsingTheRegistryFirstAllAtOnceSeeOneWholeRegistry) {
  constexpr int kThreads = 8;
  std::vector<const std::vector<ImageType>*> seen(kThreads, nullptr);
  std::vector<std::size_t> sizes(kThreads, 0);
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();  // start together
      const std::vector<ImageType>& types = ImageTypes();
      seen[static_cast<std::size_t>(i)] = &types;
      sizes[static_cast<std::size_t>(i)] = types.size();
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(seen[static_cast<std::size_t>(i)], seen[0]) << "thread " << i;
    EXPECT_EQ(sizes[static_cast<std::size_t>(i)], 17u) << "thread " << i;
  }
}

TEST_F(Registry, DescriptionNamesAreFoundAsResourcesBeforeFiles) {
  source.resources[{kProgram, "X6FONT_BMP"}] = bmp;
  source.files["X6Font.bmp"] = BuildDib(9, 9, 24);
  ImageRef image(LoadImageByName(nullptr, kResourcesFirst, "X6Font.bmp", nullptr, kDoNotKeepData));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 5);
  EXPECT_EQ(image->module(), kProgram);
  EXPECT_TRUE(image->image_flags() & kDataIsResource);
  EXPECT_EQ(image->name(), "X6Font.bmp");
  EXPECT_EQ(image->file_time(), 0u);
  EXPECT_EQ(source.log, (std::vector<std::string>{"res 0 X6FONT_BMP"}));
  // The mangled name itself has no extension and selects nothing.
  EXPECT_EQ(LoadImageByName(nullptr, kResourcesFirst, "X6FONT_BMP", nullptr, 0), nullptr);
}

TEST_F(Registry, LookupOrders) {
  struct Row {
    const char* name;
    ModuleId module;
    bool other_context;
    std::vector<std::string> log;
  } const rows[] = {
      // Assigned at run time: the file first, then the resources.
      {"LOGO.BMP", kFilesFirst, false, {"file LOGO.BMP", "res 0 LOGO_BMP", "file LOGO.BMP"}},
      // "~" asks for the resources first.
      {"~LOGO.BMP", kFilesFirst, false, {"res 0 LOGO_BMP", "file LOGO.BMP"}},
      // A window of another module looks in its own module first.
      {"LOGO.BMP", kResourcesFirst, true,
       {"res 1 LOGO_BMP", "file LOGO.BMP", "res 0 LOGO_BMP", "file LOGO.BMP"}},
  };
  ModuleContext other;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    source.log.clear();
    EXPECT_EQ(LoadImageByName(r.other_context ? &other : nullptr, r.module, r.name, nullptr, 0), nullptr);
    EXPECT_EQ(source.log, r.log);
  }
}

TEST_F(Registry, FilesKeepTheirBytesAndTimeUnlessAskedNotTo) {
  source.files["pic.bmp"] = bmp;
  source.files["pic.jpeg"] = ReadFileBytes(std::string(TSL_IMAGES_TEST_DIR) + "/data/tiny.jpg");
  ImageRef a(LoadImageByName(nullptr, kFilesFirst, "pic.bmp", nullptr, kDoNotKeepData));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->file_time(), 0x12345678u);
  EXPECT_EQ(a->data_size(), bmp.size());
  EXPECT_FALSE(a->data().empty());  // BMP pictures are drawn from their bytes
  EXPECT_TRUE(a->image_flags() & kLookedUpAsFile);
  ImageRef b(LoadImageByName(nullptr, kFilesFirst, "pic.jpeg", nullptr, kDoNotKeepData));
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->data().empty());
  ImageRef c(LoadImageByName(nullptr, kFilesFirst, "pic.jpeg", nullptr, 0));
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->data().empty());
}

// The system's file source reads a file of up to kMaxImageFileBytes and refuses a larger
// one before it allocates anything (the large file is sparse: it costs no disk).
TEST(FileSource, FilesOverTheSizeCapAreRefused) {
  const std::string dir = ::testing::TempDir();
  const struct {
    const char* name;
    std::uint64_t size;
    bool read;
  } cases[] = {
      {"tsl_small_image.bin", 64, true},
      {"tsl_huge_image.bin", std::uint64_t{kMaxImageFileBytes} + 1, false},
  };
  for (const auto& c : cases) {
    const std::string path = dir + c.name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fseek(f, static_cast<long>(c.size - 1), SEEK_SET), 0);
    ASSERT_NE(std::fputc('x', f), EOF);
    std::fclose(f);
    ImageBytes bytes;
    std::uint32_t time = 0;
    EXPECT_EQ(DefaultImageSource().ReadFile(path, bytes, time), c.read) << c.name;
    if (c.read) {
      EXPECT_EQ(bytes.size, c.size);
    }
    std::remove(path.c_str());
  }
}

TEST_F(Registry, DataIsDecodedBySignatureAndCopied) {
  // GIF bytes go to the GIF decoder although BMP registered first.
  const std::uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                              ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0, ';'};
  ImageRef image(LoadImageFromData(nullptr, gif, sizeof gif, nullptr, kDoNotKeepData));
  ASSERT_TRUE(image);
  EXPECT_STREQ(image->Extension(), ".gif");
  EXPECT_NE(image->data().data, gif);  // a private copy
  EXPECT_EQ(LoadImageFromData(nullptr, gif, 13, nullptr, 0), nullptr);
  ImageRef b(LoadImageFromData(nullptr, bmp.data(), bmp.size(), nullptr, 0));
  ASSERT_TRUE(b);
  EXPECT_STREQ(b->Extension(), ".bmp");
}

TEST_F(Registry, EmptyNamesAndTheEmptyIcon) {
  EXPECT_EQ(LoadImageByName(nullptr, kFilesFirst, "", nullptr, 0), nullptr);
  EXPECT_EQ(LoadImageByName(nullptr, kFilesFirst, "~", nullptr, 0), nullptr);
  ImageRef none(LoadImageByName(nullptr, kFilesFirst, "!ICON:NONE", nullptr, 0));
#ifdef _WIN32
  // The empty icon reports itself empty and covers nothing.
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->is_empty());
  EXPECT_FALSE(none->CoversRectangle());
#else
  // The host build has no icon loader: icon names answer nothing.
  EXPECT_FALSE(none);
#endif
}

// An image control's loader flags never make the loaders stop after the size: the
// pictures it names are decoded and draw.
TEST_F(Registry, ImageControlsLoadPicturesThatDraw) {
  struct Row {
    std::uint16_t print_mode, default_mode, flags;
  } const rows[] = {
      {0, 0, kDoNotKeepData},  // the control's default: 0x300 without the size-only bit
      {2, 0, kDoNotKeepData},
      {1, 0, 0},               // bit 0x1 keeps the undecoded bytes
      {3, 0, 0},
      {0, 1, 0},               // 0 takes the runtime-wide default
      {2, 1, kDoNotKeepData},  // the control's own mode wins over the default
  };
  source.resources[{kProgram, "X6FONT_JPG"}] = ReadFileBytes(std::string(TSL_IMAGES_TEST_DIR) + "/data/photo.jpg");
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.print_mode << "/" << r.default_mode);
    const std::uint16_t flags = ImageControlLoaderFlags(r.print_mode, r.default_mode);
    EXPECT_EQ(flags, r.flags);
    ImageRef image(LoadImageByName(nullptr, kResourcesFirst, "X6Font.jpg", nullptr, flags));
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->is_empty());
    EXPECT_TRUE(image->CoversRectangle());
    EXPECT_EQ(image->data().empty(), (flags & kDoNotKeepData) != 0);
    RecordingSurface surface;
    image->Draw(surface, {0, 0, image->width(), image->height()});
    ASSERT_EQ(surface.calls.size(), 1u);
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(ImagePixels(*image, px));
    EXPECT_EQ(px.size(), static_cast<std::size_t>(image->width()) * image->height());
  }
  // Size only, as other callers may still ask: nothing is drawn.
  ImageRef sized(LoadImageByName(nullptr, kResourcesFirst, "X6Font.jpg", nullptr, kEmptyImage));
  ASSERT_TRUE(sized);
  EXPECT_TRUE(sized->is_empty());
  RecordingSurface none;
  sized->Draw(none, {0, 0, 10, 10});
  EXPECT_TRUE(none.calls.empty());
}

class Printer : public ImageContext {
 public:
  bool ScaleToDevice(int& x, int& y) const override {
    x = 600, y = 300;
    return true;
  }
};

TEST_F(Registry, PrinterContextsScaleFromSeventyFiveDpi) {
  Printer printer;
  ImageRef image(LoadImageFromData(&printer, bmp.data(), bmp.size(), nullptr, 0));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 40);   // 5 / (75 / 600)
  EXPECT_EQ(image->height(), 16);  // 4 / (75 / 300)
}

// Decoders that stand for the three answers a decoder gives: out of memory, refusal, and
// an image (the BMP decoder).
Decoded OutOfMemory(const ImageBytes&, const DecodeRequest&) { return ImageError::kInsufficientMemory; }
Decoded Refuses(const ImageBytes&, const DecodeRequest&) { return nullptr; }
Decoded Bmp(const ImageBytes& bytes, const DecodeRequest& request) { return DecodeBmp(bytes, request); }

// Decoders post nothing; the loader posts a decoder's error once, and only when it ends
// without an image: a refusal posts nothing, and an image from the file after the resource
// ran out of memory leaves no error behind.
TEST_F(Registry, TheLoaderPostsWhatTheDecodersReport) {
  source.resources[{kProgram, "PIC_BMP"}] = bmp;
  source.files["pic.bmp"] = bmp;
  struct Row {
    const char* what;
    FromDataDecoder resource_decoder;  // for the resource; the file gets `file_decoder`
    FromDataDecoder file_decoder;
    bool image;
    int error;
  } const rows[] = {
      {"memory runs out for both", OutOfMemory, OutOfMemory, false, 8},
      {"memory runs out, then the file is refused", OutOfMemory, Refuses, false, 8},
      {"memory runs out, then the file decodes", OutOfMemory, Bmp, true, 0},
      {"both refused", Refuses, Refuses, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The loader takes one decoder for both; this one answers by the bytes' owner.
    static const Row* current = nullptr;
    static const Bytes* resource_bytes = nullptr;
    current = &row;
    resource_bytes = &source.resources[{kProgram, "PIC_BMP"}];
    FromDataDecoder by_origin = [](const ImageBytes& bytes, const DecodeRequest& request) {
      const bool resource = bytes.data == resource_bytes->data();
      return (resource ? current->resource_decoder : current->file_decoder)(bytes, request);
    };
    ClearImageError();
    ImageRef image(LoadBytes({nullptr, kResourcesFirst, "pic.bmp", nullptr, 0}, by_origin));
    EXPECT_EQ(static_cast<bool>(image), row.image);
    EXPECT_EQ(LastImageError(), row.error);
  }
  // The data loader: every decoder refusing posts nothing.
  ClearImageError();
  const Bytes junk(100, 0x55);
  EXPECT_EQ(LoadImageFromData(nullptr, junk.data(), junk.size(), nullptr, 0), nullptr);
  EXPECT_EQ(LastImageError(), 0);
}

}  // namespace
}  // namespace tsl::images::testing
