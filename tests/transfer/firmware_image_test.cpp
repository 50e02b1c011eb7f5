// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/firmware_image.h"

#include <gtest/gtest.h>

#include "transfer/flash_header.h"
#include "transfer_fixtures.h"

namespace {
// Checks which firmware images are accepted for an instrument, what the user is asked before an
// update and how the flash header is laid out. CheckImage tests the extension and the size, then
// looks for a version marker and asks for confirmation, and hands over an open file when the
// answer is OK. The two image kinds differ in extension, smallest size and treatment of the
// version. In a bin image the marker search starts at this offset, which is 1.5 MiB, and the file
// must reach at least 1000 bytes past it.
constexpr long kBinOffset = 1572864;

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  TempWorkDir dir;
  ConsoleCapture console;
  ScriptedQuestions ask;
};

// The CRC the serial header carries, computed bit by bit as its definition reads.
uint16_t ReferenceCrc(const uint8_t* data, size_t n) {
  // Starts at zero and takes the highest bit of each byte first. For the single byte 0x01 the
  // first seven bits leave the value at 0, and the last one brings in the polynomial, so the
  // result is 0x1021.
  uint16_t crc = 0;
  for (size_t i = 0; i < n; i++)
    for (int bit = 7; bit >= 0; bit--) {
      bool top = (crc >> 15) ^ ((data[i] >> bit) & 1);
      // The shift is done in int, so the cast is needed to drop the bit pushed out at the top.
      // That bit was already used for top in the line before.
      crc = static_cast<uint16_t>(crc << 1);
      if (top) crc ^= 0x1021;
    }
  return crc;
}
}  // namespace

// The plus sign decides, not the model name or the form of the version. An empty reply falls back
// to the bin kind.
TEST(ImageKind, PlusInTheProgramNoReplyMeansCramfs) {
  EXPECT_EQ(ImageKindOf("program no Ostrine 64v 02.01.04+\r\n"), ImageKind::kCramfs);
  EXPECT_EQ(ImageKindOf("program no processor 64C 010203P clink 64C 020100L\r\n"), ImageKind::kBin);
  EXPECT_EQ(ImageKindOf(""), ImageKind::kBin);
}

struct SizeCase {
  ImageKind kind;
  long size;
  bool accepted;
};

// ImageTest already derives from testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class ImageSizeTest : public ImageTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ImageSizeTest, LimitsOfTheImageSize) {
  const SizeCase c = GetParam();
  // The extension has to fit the kind, or the image would be refused for its name before the size
  // mattered.
  const std::string path = dir.File(c.kind == ImageKind::kBin ? "image.bin" : "image.cramfs");
  WriteImage(path, c.size);
  FirmwareImage image;
  EXPECT_EQ(CheckImage(path, c.kind, image), c.accepted ? 0 : -1);
  EXPECT_EQ(console.Has("Update Firmware: Image file is not correct size for flash update"), !c.accepted)
      << console.Text();
  EXPECT_EQ(ask.boxes.size(), c.accepted ? 1u : 0u) << "the question comes only after the checks";
  // A refused image must leave no file behind in the structure, so a caller can tell the outcome
  // from the pointer too.
  EXPECT_EQ(image.file != nullptr, c.accepted);
  if (c.accepted) {
    EXPECT_EQ(image.size, c.size);
    EXPECT_EQ(ftell(image.file), 0) << "handed over at its start";
  }
}

// Pairs on both sides of a limit: for a bin image 1573864 bytes pass and 1573863 do not, and
// 4194304 bytes, which is 4 MiB, still pass while one more is refused. A cramfs image has no
// offset, so its lower limit is plain 1000.
INSTANTIATE_TEST_SUITE_P(Sizes, ImageSizeTest,
                         ::testing::Values(SizeCase{ImageKind::kBin, kBinOffset + 1000, true},
                                           SizeCase{ImageKind::kBin, kBinOffset + 999, false},
                                           SizeCase{ImageKind::kBin, 4194304, true},
                                           SizeCase{ImageKind::kBin, 4194305, false},
                                           SizeCase{ImageKind::kCramfs, 1000, true},
                                           SizeCase{ImageKind::kCramfs, 999, false},
                                           SizeCase{ImageKind::kCramfs, 4194305, false}));

struct ExtensionCase {
  const char* name;
  ImageKind kind;
  bool accepted;
};

class ImageExtensionTest : public ImageTest, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(ImageExtensionTest, ExtensionMustMatchTheInstrument) {
  const ExtensionCase c = GetParam();
  EXPECT_EQ(ImageExtensionFits(c.name, c.kind), c.accepted);
  const std::string path = dir.File(c.name);
  // This size lies within the limits of both kinds, from 1573864 to 4194304 for bin, so the
  // extension alone decides the result.
  WriteImage(path, 1600000);
  FirmwareImage image;
  EXPECT_EQ(CheckImage(path, c.kind, image), c.accepted ? 0 : -1);
  EXPECT_EQ(console.Has("Incorrect file extension for detected instrument type"), !c.accepted) << console.Text();
}

// The comparison is case-sensitive and looks at the end of the name: "image.BIN" and
// "image.bin.old" are refused, as is a name with no extension.
INSTANTIATE_TEST_SUITE_P(Extensions, ImageExtensionTest,
                         ::testing::Values(ExtensionCase{"image.bin", ImageKind::kBin, true},
                                           ExtensionCase{"image.bin", ImageKind::kCramfs, false},
                                           ExtensionCase{"image.cramfs", ImageKind::kCramfs, true},
                                           ExtensionCase{"image.cramfs", ImageKind::kBin, false},
                                           ExtensionCase{"image.BIN", ImageKind::kBin, false},
                                           ExtensionCase{"image.bin.old", ImageKind::kBin, false},
                                           ExtensionCase{"image", ImageKind::kBin, false}));

TEST_F(ImageTest, VersionQuestionAndTheCramfsVersionCutAfterPlus) {
  const std::string path = dir.File("fw.cramfs");
  // Places the marker at byte 3000 of the file. The version word "02.01.04+build.7" is cut after
  // the plus for a cramfs image, so the question shows "02.01.04+".
  WriteImage(path, 5000, 3000, std::string("Tavox Ostrine 64v 02.01.04+build.7 tail"));
  FirmwareImage image;
  ASSERT_EQ(CheckImage(path, ImageKind::kCramfs, image), 0) << console.Text();
  ASSERT_EQ(ask.boxes.size(), 1u);
  EXPECT_EQ(ask.boxes[0].text, "Update to Ostrine Model Type 64v Version 02.01.04+ ?");
  EXPECT_EQ(ask.boxes[0].caption, "Update Firmware");
  EXPECT_EQ(ask.boxes[0].buttons, MB_OKCANCEL);

  // A bin image keeps the whole word, and zero bytes before the marker do not hide it.
  const std::string bin = dir.File("fw.bin");
  // The marker sits 10 bytes past the search offset. The length of 27 keeps the leading and
  // closing zero bytes in the string, and the double spaces show that a run of blanks separates
  // words like a single one.
  WriteImage(bin, kBinOffset + 4000, kBinOffset + 10, std::string("\0\0Tavox Ostrine  65  1.2+3\0", 27));
  ASSERT_EQ(CheckImage(bin, ImageKind::kBin, image), 0);
  EXPECT_EQ(ask.boxes.back().text, "Update to Ostrine Model Type 65 Version 1.2+3 ?");
}

TEST_F(ImageTest, WithoutTheMarkerTheUserMaySendItAnyway) {
  // The marker lies before the search offset of a bin image: not looked at.
  const std::string path = dir.File("fw.bin");
  WriteImage(path, kBinOffset + 2000, 100, "Tavox Ostrine 64v 1.0");
  // The same file is checked twice, so the two answers alone make the difference between 0 and -1.
  ask.box_answers = {IDOK, IDCANCEL};
  FirmwareImage image;
  EXPECT_EQ(CheckImage(path, ImageKind::kBin, image), 0);
  EXPECT_EQ(ask.boxes.back().text,
            "Unknown firmware file type, it may not be a valid image file. Update Firmware anyway?");
  EXPECT_EQ(CheckImage(path, ImageKind::kBin, image), -1) << "Cancel";
  // The accepted call before it had put an open file into image, so a null pointer here shows that
  // the cancelled call cleared it.
  EXPECT_EQ(image.file, nullptr);
}

// A tab or line ends separate words just as spaces do. A zero byte ends the scan, so a version
// behind it is not found, and the type read until then is still returned with found left false. A
// word longer than 127 characters is cut, and the rest of it is skipped and not taken for the
// version.
TEST(VersionMarker, WordsAsTheScanReadsThem) {
  struct Case {
    std::string bytes;
    bool found;
    std::string type, version;
  } cases[] = {
      {"xxTavox Ostrine 64v 1.0\n", true, "64v", "1.0"},
      {"Tavox Ostrine\t64v\r\n\n1.0", true, "64v", "1.0"},
      {"Tavox Ostrine 64v", false, "64v", ""},
      {std::string("Tavox Ostrine 64v\0 1.0", 22), false, "64v", ""},
      {"Tavox Ostrin 64v 1.0", false, "", ""},
      {"Tavox Ostrine " + std::string(200, 'a') + " 2.0", true, std::string(127, 'a'), "2.0"},
  };
  for (const Case& c : cases) {
    VersionMarker m = FindVersionMarker(c.bytes, ImageKind::kBin);
    EXPECT_EQ(m.found, c.found) << c.bytes;
    EXPECT_EQ(m.type, c.type) << c.bytes;
    EXPECT_EQ(m.version, c.version) << c.bytes;
  }
  // Of several plus signs the first one counts: "1+2+3" becomes "1+" for cramfs and stays whole
  // for bin.
  EXPECT_EQ(FindVersionMarker("Tavox Ostrine a 1+2+3", ImageKind::kCramfs).version, "1+");
  EXPECT_EQ(FindVersionMarker("Tavox Ostrine a 1+2+3", ImageKind::kBin).version, "1+2+3");
}

// The 28 bytes are the command text filled up with zeros to 20, the size with its highest byte
// first, and 4 closing bytes. The size 0x012345 gives 00 01 23 45 in bytes 20 to 23.
TEST(FlashHeader, SizeBigEndianAndTheSerialCrc) {
  const FlashHeader tcp = TcpFlashHeader(0x012345);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(tcp.data()), 20), std::string("Program Flash\0\0\0\0\0\0\0", 20));
  EXPECT_EQ(tcp[20], 0x00);
  EXPECT_EQ(tcp[21], 0x01);
  EXPECT_EQ(tcp[22], 0x23);
  EXPECT_EQ(tcp[23], 0x45);
  for (int i = 24; i < 28; i++) EXPECT_EQ(tcp[i], 0) << i;

  const FlashHeader serial = SerialFlashHeader(0x012345);
  // The serial header differs from the TCP one in its last two bytes, where it carries the
  // checksum.
  EXPECT_TRUE(std::equal(serial.begin(), serial.begin() + 26, tcp.begin()));
  // Covers the 26 bytes before the checksum, including the two zero bytes after the size. The
  // result is stored high byte first, like the size.
  const uint16_t crc = ReferenceCrc(serial.data(), 26);
  EXPECT_EQ(serial[26], crc >> 8);
  EXPECT_EQ(serial[27], crc & 0xFF);
}
