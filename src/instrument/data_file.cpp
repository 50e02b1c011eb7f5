// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/data_file.h"

#include <cerrno>

#include "base/work_dir.h"
#include "instrument/inst.h"

std::string DataFilePath(const std::string& name) {
  // The empty test comes first because front() on an empty string is undefined; an empty name goes
  // to WorkPath.
  if (!name.empty() && name.front() == '/') return name;
  return WorkPath(name);
}

std::string CtimeText(time_t when) {
  tm local{};
  // The _r form fills the caller's own struct, so threads do not share localtime's static one.
  localtime_r(&when, &local);
  char text[64];
  // ctime's own form, made with a fixed format: weekday, month, day padded to two, time, year.
  strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
  return text;
}

std::string DataFileHeader(const std::string& name, const vekInst& inst, bool short_model_line, time_t now) {
  std::string header = ";;\n;; " + name + " " + CtimeText(now) + "\n;;\n;; Model " + inst.inst_name + " (prog " +
                       inst.program_code;
  if (!short_model_line && !inst.family_flag) header += ", clink " + inst.clink_code;
  header += ")\n;;\n";
  return header;
}

std::string DataFileTitleLine(const vekInst& inst, const RecordSet& recs) {
  return inst.FormatRec(recs, 0, 0, true, " ", "\n");
}

std::string DataFileRows(const vekInst& inst, const RecordSet& recs, unsigned first, unsigned n) {
  if (n == 0 || first >= recs.count) return {};
  return inst.FormatRec(recs, first, n, false, " ", "\n");
}

std::string ProgressiveLine(std::string_view value, char separator) {
  std::string line;
  line.reserve(value.size() + 1);
  for (size_t i = 0; i < value.size(); ++i) {
    // With ',' as separator, "1, 2,14:05" becomes "1 2,14:05": the second comma stays because the
    // character three places on is ':'. The bounds test comes first, so a separator among the last
    // three characters is dropped without reading past the end.
    if (value[i] == separator && !(i + 3 < value.size() && value[i + 3] == ':')) continue;
    line += value[i];
  }
  line += '\n';
  return line;
}

bool WriteAll(FILE* file, std::string_view text) {
  if (text.empty()) return true;
  // Cleared so that an errno seen after a short write does not stem from an earlier call.
  errno = 0;
  return fwrite(text.data(), 1, text.size(), file) == text.size();
}
