// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a backup file to restore, as an instrument's file list and as a firmware
// image searched for its version marker. Each parser's promises are checked on what it returns.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "transfer/backup_file.h"
#include "transfer/image_rules.h"

#define CHECK(x) \
  if (!(x)) abort()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::vector<BackupEntry> entries;
  std::string why;
  if (ParseBackupFile(bytes, &entries, &why)) {
    // Whole entries, nothing left over: writing them again gives the same bytes.
    std::string again;
    for (const BackupEntry& e : entries) {
      CHECK(e.offset + e.length <= size);
      AppendBackupEntry(again, e.name, bytes.substr(e.offset, e.length));
    }
    CHECK(again == bytes);
  } else {
    CHECK(!why.empty());
  }

  std::vector<std::string> refused;
  for (const std::string& name : DirlistNames(bytes, &refused)) {
    CHECK(IsBackupName(name));
    CHECK(name.find('\r') == std::string::npos && name.find('\n') == std::string::npos);
  }
  for (const std::string& name : refused) CHECK(!IsBackupName(name));

  for (ImageKind kind : {ImageKind::kBin, ImageKind::kCramfs}) {
    VersionMarker m = FindVersionMarker(bytes, kind);
    CHECK(m.type.size() <= kMarkerWordSize && m.version.size() <= kMarkerWordSize);
    CHECK(m.found == (!m.type.empty() && !m.version.empty()));
    if (m.found && kind == ImageKind::kCramfs) {
      size_t plus = m.version.find('+');
      CHECK(plus == std::string::npos || plus == m.version.size() - 1);
    }
    (void)ImageQuestion(m);
  }
  return 0;
}
