// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/image_rules.h"

#include <algorithm>

namespace {
// Decides from bytes and names alone whether a file suits an instrument. The reply to "program no"
// gives the kind, which in turn sets the extension, the smallest size and how the version is cut;
// the marker found in the image then words the question put to the user.
constexpr std::string_view kMarker = "Tavox Ostrine";

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One word as a scan for "%s" takes it: blanks skipped, then up to the next blank or zero byte,
// kept to its first 127 characters.
std::string NextWord(std::string_view bytes, size_t& at) {
  while (at < bytes.size() && IsBlank(static_cast<unsigned char>(bytes[at]))) at++;
  size_t start = at;
  while (at < bytes.size() && bytes[at] != '\0' && !IsBlank(static_cast<unsigned char>(bytes[at]))) at++;
  // `at` has passed the whole word even when only its first 127 characters are kept, so the next
  // call does not start inside it. A zero byte ends a word and is not skipped, so a call that
  // starts on one returns an empty word.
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
  // A bin image needs at least 1572864 + 1000 = 1573864 bytes, a cramfs image 1000.
  return size <= kMaxImageSize && size >= ImageSearchOffset(kind) + kMarkerRoom;
}

VersionMarker FindVersionMarker(std::string_view bytes, ImageKind kind) {
  VersionMarker m;
  // Only the first marker counts, and the caller has already applied the search offset to `bytes`.
  size_t at = bytes.find(kMarker);
  if (at == std::string_view::npos) return m;
  at += kMarker.size();
  m.type = NextWord(bytes, at);
  if (!m.type.empty()) m.version = NextWord(bytes, at);
  m.found = !m.type.empty() && !m.version.empty();
  if (m.found && kind == ImageKind::kCramfs) {
    size_t plus = m.version.find('+');
    // "3.1.2+abc" becomes "3.1.2+": the plus itself is kept.
    if (plus != std::string::npos) m.version.resize(plus + 1);
  }
  return m;
}

std::string ImageQuestion(const VersionMarker& marker) {
  if (!marker.found) return "Unknown firmware file type, it may not be a valid image file. Update Firmware anyway?";
  return "Update to Ostrine Model Type " + marker.type + " Version " + marker.version + " ?";
}
