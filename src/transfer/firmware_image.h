// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Firmware image files: the choice of the file, its checks and the user's confirmation.
#include <cstdio>
#include <string>

#include "transfer/image_rules.h"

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
