#include "transfer/firmware_image.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/messages.h"
#include "app/user_questions.h"

namespace {
constexpr std::string_view kMarker = "Tavox Ostrine";

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One word as a scan for "%s" takes it: blanks skipped, then up to the next blank or zero byte,
// kept to its first 127 characters.
std::string NextWord(std::string_view bytes, size_t& at) {
  while (at < bytes.size() && IsBlank(static_cast<unsigned char>(bytes[at]))) at++;
  size_t start = at;
  while (at < bytes.size() && bytes[at] != '\0' && !IsBlank(static_cast<unsigned char>(bytes[at]))) at++;
  return std::string(bytes.substr(start, std::min(at - start, kMarkerWordSize)));
}
}  // namespace

ImageKind ImageKindOf(std::string_view program_no_reply) {
  return program_no_reply.find('+') != std::string_view::npos ? ImageKind::kCramfs : ImageKind::kBin;
}

const char* ImageExtension(ImageKind kind) { return kind == ImageKind::kCramfs ? "cramfs" : "bin"; }

const char* ImageFilter(ImageKind kind) {
  return kind == ImageKind::kCramfs ? "Image files (*.cramfs)" : "Image files (*.bin)";
}

long ImageSearchOffset(ImageKind kind) { return kind == ImageKind::kCramfs ? 0 : 1572864; }

bool ImageExtensionFits(const std::string& path, ImageKind kind) {
  size_t dot = path.rfind('.');
  return dot != std::string::npos && path.compare(dot + 1, std::string::npos, ImageExtension(kind)) == 0;
}

bool ImageSizeFits(long size, ImageKind kind) {
  return size <= kMaxImageSize && size >= ImageSearchOffset(kind) + kMarkerRoom;
}

VersionMarker FindVersionMarker(std::string_view bytes, ImageKind kind) {
  VersionMarker m;
  size_t at = bytes.find(kMarker);
  if (at == std::string_view::npos) return m;
  at += kMarker.size();
  m.type = NextWord(bytes, at);
  if (!m.type.empty()) m.version = NextWord(bytes, at);
  m.found = !m.type.empty() && !m.version.empty();
  if (m.found && kind == ImageKind::kCramfs) {
    size_t plus = m.version.find('+');
    if (plus != std::string::npos) m.version.resize(plus + 1);
  }
  return m;
}

std::string ImageQuestion(const VersionMarker& marker) {
  if (!marker.found) return "Unknown firmware file type, it may not be a valid image file. Update Firmware anyway?";
  return "Update to Ostrine Model Type " + marker.type + " Version " + marker.version + " ?";
}

void FirmwareImage::Close() {
  if (file) fclose(file);
  file = nullptr;
}

int ChooseImage(ImageKind kind, FirmwareImage& image) {
  FileChoice choice;
  choice.caption = "Open";
  std::error_code ec;
  choice.directory = std::filesystem::current_path(ec).string();
  choice.filters = {ImageFilter(kind)};
  if (!Ask().ChooseFile(choice)) return -1;
  return CheckImage(choice.path, kind, image);
}

int CheckImage(const std::string& path, ImageKind kind, FirmwareImage& image) {
  image.Close();
  image.path = path;
  image.kind = kind;
  if (!ImageExtensionFits(path, kind)) return ErrorMsg("Incorrect file extension for detected instrument type");
  image.file = fopen(path.c_str(), "rb");
  if (!image.file) return ErrorMsg("Can't open Firmware Update file %s", path.c_str());

  long size = -1;
  if (fseek(image.file, 0, SEEK_END) == 0) size = ftell(image.file);
  DebugMsg("Program file name: %s", path.c_str());
  if (size < 0 || !ImageSizeFits(size, kind)) {
    image.Close();
    return ErrorMsg("Update Firmware: Image file is not correct size for flash update");
  }
  image.size = size;

  const long offset = ImageSearchOffset(kind);
  DebugMsg("Scan to: %lx, fileoffset %lx", size - offset, offset);
  std::vector<char> bytes(static_cast<size_t>(size - offset));
  size_t got = 0;
  if (fseek(image.file, offset, SEEK_SET) == 0) got = fread(bytes.data(), 1, bytes.size(), image.file);
  DebugMsg("read versionstart %ld", static_cast<long>(got));
  if (got != bytes.size()) {
    DebugMsg("file error: %ld", static_cast<long>(got));
    image.Close();
    // Said out loud too: a silent end would leave the user guessing.
    return ErrorMsg("Can't read Firmware Update file %s", path.c_str());
  }

  VersionMarker marker = FindVersionMarker(std::string_view(bytes.data(), bytes.size()), kind);
  if (marker.found)
    DebugMsg("Tavox Ostrine found");
  else
    DebugMsg("Update Firmware: image error '%s' '%s'", marker.type.c_str(), marker.version.c_str());
  if (Ask().MessageBox(ImageQuestion(marker), "Update Firmware", MB_OKCANCEL, MB_ICONQUESTION) != IDOK) {
    image.Close();
    return -1;
  }
  rewind(image.file);
  return 0;
}
