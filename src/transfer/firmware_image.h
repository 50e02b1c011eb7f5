#pragma once
// Firmware image files: which kind an instrument takes, the checks a file must pass, the
// version text found inside it, and the choice of the file with the user's confirmation.
#include <cstdio>
#include <string>
#include <string_view>

// A bin image for instruments whose "program no" reply holds no "+", a cramfs image otherwise.
enum class ImageKind { kBin, kCramfs };

ImageKind ImageKindOf(std::string_view program_no_reply);
const char* ImageExtension(ImageKind kind);  // "bin", "cramfs"
const char* ImageFilter(ImageKind kind);     // the open dialog's filter
long ImageSearchOffset(ImageKind kind);      // where the version marker may start

inline constexpr long kMaxImageSize = 4194304;
inline constexpr long kMarkerRoom = 1000;  // an image holds at least this much past the offset
inline constexpr size_t kMarkerWordSize = 127;

// The text after the last "." of the path, compared exactly.
bool ImageExtensionFits(const std::string& path, ImageKind kind);
bool ImageSizeFits(long size, ImageKind kind);

// "Tavox Ostrine" followed by the model type word and the version word, searched in the bytes
// from the search offset on (zero bytes included). A cramfs version is cut after its first "+".
struct VersionMarker {
  bool found = false;  // the marker and both words
  std::string type, version;  // what was read, also when incomplete
};
VersionMarker FindVersionMarker(std::string_view bytes, ImageKind kind);

// The question the user confirms before the image is sent.
std::string ImageQuestion(const VersionMarker& marker);

// A checked image, open for binary reading at its start.
class FirmwareImage {
 public:
  FirmwareImage() = default;
  ~FirmwareImage() { Close(); }
  FirmwareImage(const FirmwareImage&) = delete;
  FirmwareImage& operator=(const FirmwareImage&) = delete;
  void Close();

  std::string path;
  FILE* file = nullptr;
  long size = 0;
  ImageKind kind = ImageKind::kBin;
};

// The open dialog, then CheckImage. 0 with the image open, or -1 (cancel without a message).
int ChooseImage(ImageKind kind, FirmwareImage& image);
// Extension, size and version checks of a chosen file and the user's confirmation:
// 0 with the image open at its start, or -1 after the message that says why.
int CheckImage(const std::string& path, ImageKind kind, FirmwareImage& image);
