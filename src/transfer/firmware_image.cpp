// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/firmware_image.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/messages.h"
#include "base/work_dir.h"
#include "base/user_questions.h"

// Lets the user pick a firmware image and accepts it only after its extension, size and a read of
// the searched part have passed and the user has confirmed. ChooseImage runs the dialog and leaves
// the rest to CheckImage, which fills the caller's FirmwareImage. That object owns the open FILE.
// Close may be called repeatedly because it clears the pointer, and the failures after a
// successful open call it.
void FirmwareImage::Close() {
  if (file) fclose(file);
  file = nullptr;
}

int ChooseImage(ImageKind kind, FirmwareImage& image) {
  FileChoice choice;
  choice.caption = "Open";
  choice.directory = tavox_path;  // the working directory, where the user's files are
  choice.filters = {ImageFilter(kind)};
  if (!Ask().ChooseFile(choice)) return -1;
  return CheckImage(choice.path, kind, image);
}

int CheckImage(const std::string& path, ImageKind kind, FirmwareImage& image) {
  // Closes a file left from an earlier choice, which would leak once `file` is overwritten.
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
  // Takes everything from the offset to the end. The size must not be below the offset, since the
  // difference becomes an unsigned count.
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
  // A marker that was not found does not end the check; the question is built from the marker and
  // the user decides.
  if (Ask().MessageBox(ImageQuestion(marker), "Update Firmware", MB_OKCANCEL, MB_ICONQUESTION) != IDOK) {
    image.Close();
    return -1;
  }
  rewind(image.file);
  return 0;
}
