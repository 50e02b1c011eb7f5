// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "instrument/inst_titles.h"
#include "instrument/models.h"
#include "instrument/screen_image.h"

namespace {
// Checks how a packed screen becomes pixels and how an instrument window gets its titles. Bytes()
// looks at the unpacked bytes alone, while UnpackScreen and ScreenPixel are read together as the
// stored picture. Titles come from the instrument's own name or from the type table, and
// FinishShortTitle then adds the ID or IP part, so captions with an address are compared only
// after that call.
std::array<uint8_t, kScreenUnpackedBytes> Bytes(const std::vector<uint8_t>& packed, size_t* made = nullptr) {
  std::array<uint8_t, kScreenUnpackedBytes> out;
  const size_t n = UnpackScreenBytes(packed.data(), packed.size(), out);
  if (made) *made = n;
  return out;
}

TEST(ScreenUnpack, RunsOfZeroAndFullBytes) {
  size_t made = 0;
  auto out = Bytes({0x00, 0xFF, 0x1B}, &made);  // one zero and 255 more, then 0x1B
  EXPECT_EQ(made, 257u);
  for (int i = 0; i < 256; i++) ASSERT_EQ(out[i], 0) << i;
  EXPECT_EQ(out[256], 0x1B);
  out = Bytes({0xFF, 0x00}, &made);  // a single 0xFF
  EXPECT_EQ(made, 1u);
  EXPECT_EQ(out[0], 0xFF);
  // Bytes() leaves its array uninitialised, so this zero comes from UnpackScreenBytes clearing
  // what lies beyond the bytes it made.
  EXPECT_EQ(out[1], 0);
}

TEST(ScreenUnpack, RunsPastTheScreenAreCutAndShortScreensEndInZeros) {
  std::vector<uint8_t> white;
  for (int i = 0; i < 80; i++) white.insert(white.end(), {0xFF, 0xFF});  // 80 x 256 bytes > 19200
  ScreenImage image;
  // The runs make 80 x 256 = 20480 bytes, 1280 more than the picture holds, and the surplus must
  // not be written past the image.
  UnpackScreen(white.data(), white.size(), image);
  for (int y : {0, 120, 239})
    for (int x : {0, 161, 319}) EXPECT_EQ(ScreenPixel(image, x, y), 3);
  UnpackScreen(white.data(), 2, image);  // 256 bytes of white, then nothing
  EXPECT_EQ(ScreenPixel(image, 0, 0), 3);
  EXPECT_EQ(ScreenPixel(image, 319, 239), 0);
}

TEST(ScreenUnpack, TopRowIsTheLastStoredRow) {
  const std::vector<uint8_t> packed{0x1B};  // pixels 0, 1, 2, 3
  ScreenImage image;
  UnpackScreen(packed.data(), packed.size(), image);
  const size_t last_row = (kScreenHeight - 1) * kScreenRowBytes;
  // Two bits a pixel become four: 0x1B is 00 01 10 11, stored as the nibbles 0, 1, 2, 3.
  EXPECT_EQ(image[last_row], 0x01);
  EXPECT_EQ(image[last_row + 1], 0x23);
  EXPECT_EQ(ScreenPixel(image, 3, 0), 3);
}

TEST(InstTitles, FromInstrNameWithAddress) {
  InstTitles t = TitlesFromInstrName("A1", "Ambient NOx\nNOx\r", '\n', '\r');
  // The caption drops the address's high bit: 0x85 gives 5.
  FinishShortTitle(t, "", 0x85);
  EXPECT_EQ(t.long_title, "A1 Ambient NOx");
  EXPECT_EQ(t.short_title, "NOx ID=5");
  t = TitlesFromInstrName("A1", "Ambient NO\x04", '\n', '\r');  // no short name
  FinishShortTitle(t, "10.0.0.7:9000", -1);
  EXPECT_EQ(t.short_title, " IP=10.0.0.7:9000");
  EXPECT_EQ(t.long_title, "A1 Ambient NO\x04");
}

TEST(InstTitles, FromTheTypeTable) {
  struct Case {
    InstType type;
    InstVariant variant;
    const char* long_title;  // after the model number
    const char* caption;
  };
  // The long titles keep the control bytes, while the captions have plain characters: SO\x02
  // becomes SO2 in the caption.
  const Case cases[] = {
      {InstType::kNOx, InstVariant::kStandard, "C NO-NO\x02-NO\x04 Analyzer", "NOx Analyzer ID=3"},
      {InstType::kSO2, InstVariant::kTraceLevel, "C Trace Level SO\x02 Analyzer", "SO2 Trace Level ID=3"},
      {InstType::kNH3, InstVariant::kStandard, "C NH\x03 Analyzer", "NH3 Analyzer ID=3"},
  };
  for (const Case& c : cases) {
    const InstModel* m = FindInstModelByType(c.type);
    ASSERT_NE(m, nullptr);
    InstTitles t = TitlesFromType("X", m->model, VariantCode(c.variant));
    FinishShortTitle(t, "", 3);
    EXPECT_EQ(t.long_title, std::to_string(m->model) + c.long_title);
    EXPECT_EQ(t.short_title, c.caption);
  }
  const InstModel* o3 = FindInstModelByType(InstType::kO3);
  InstTitles t = TitlesFromType("49C", o3->model, VariantCode(InstVariant::kPrimaryStandard));
  EXPECT_EQ(t.long_title, "49C O\x03 Calibrator");
  t = TitlesFromType("X", 12, 0);
  EXPECT_EQ(t.short_title, "Unidentified Instrument");
  EXPECT_EQ(InstrumentIconId(12), 800);
}
}  // namespace
