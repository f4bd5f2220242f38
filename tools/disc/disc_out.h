// Writing a file of the sample disc: its folders are made, and the file is written only when its
// bytes differ, so that an unchanged disc keeps its files' times (and the build does not redo what
// depends on them). A file is written whole or not at all (fileio.h).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/fileio.h"

namespace disc_out {

// `volume` is the file's path on the disc, below `out`. False, with a line on stderr, on failure.
inline bool put(const std::filesystem::path& out, const std::string& volume, const void* data, size_t size) {
  const std::filesystem::path to = out / volume;
  std::error_code ec;
  std::filesystem::create_directories(to.parent_path(), ec);
  // Only a plain file of the same size can hold the same bytes: anything else (a device, a pipe, a
  // folder) is not read at all, since reading it might never end.
  const char* bytes = static_cast<const char*>(data);
  if (std::filesystem::is_regular_file(to, ec) && std::filesystem::file_size(to, ec) == size && !ec) {
    std::vector<char> old;
    if (fileio::read(to.string(), &old) && old.size() == size && std::equal(old.begin(), old.end(), bytes))
      return true;
  }
  if (!fileio::write(to.string(), bytes, size)) {
    std::fprintf(stderr, "mkdisc: cannot write %s\n", volume.c_str());
    return false;
  }
  return true;
}

template <class Byte>
inline bool put(const std::filesystem::path& out, const std::string& volume, const std::vector<Byte>& bytes) {
  static_assert(sizeof(Byte) == 1);
  return put(out, volume, bytes.data(), bytes.size());
}

}  // namespace disc_out
