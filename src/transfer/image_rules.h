// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What makes a file a firmware image for an instrument: the kind the instrument takes, the
// extension and size limits, and the version marker inside it. Functions of bytes only.
#include <cstddef>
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
