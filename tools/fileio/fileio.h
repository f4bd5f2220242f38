// Reading an input file whole, and writing an output file whole or not at all: the data tools' files
// and the front end's pictures.
//
// A read gives the whole file or fails: a name that cannot be opened or read (a folder, a file that
// cannot be read to its end) is refused, as a missing file is.
//
// An output's bytes go to a temporary file beside it (NAME.tmp), which takes the final name only once
// it is written and closed without an error: a write that fails (a full disc, a file size limit, a
// folder that cannot be written) removes the temporary file and leaves whatever stood under the final
// name before, never a file cut short. A name that stands for something other than a plain file (a
// link such as /dev/stdout, a device, a pipe) is written through in place, as before: renaming onto it
// would replace the link or the device itself.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ios>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fileio {

// The whole of the file at path into *out (bytes of one byte each). False when it cannot be read.
template <class Bytes>
inline bool read(const std::string& path, Bytes* out) {
  static_assert(sizeof(typename Bytes::value_type) == 1);
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  try {
    out->assign(std::istreambuf_iterator<char>(in), {});
  } catch (const std::ios_base::failure&) {  // the file's buffer throws when a read fails
    out->clear();
    return false;
  }
  return true;
}

class File {
 public:
  explicit File(std::string path) : path_(std::move(path)) {
    struct stat st;
    inPlace_ = ::lstat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    tmp_ = inPlace_ ? path_ : path_ + ".tmp";
    f_ = std::fopen(tmp_.c_str(), "wb");
  }
  ~File() {
    if (!f_) return;
    std::fclose(f_);
    if (!inPlace_) std::remove(tmp_.c_str());
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Null when the file could not be made.
  std::FILE* get() const { return f_; }
  // True for a name written through in place (a link, a device, a pipe).
  bool in_place() const { return inPlace_; }

  // Closes the file and gives it its final name. False, with the temporary file removed, when it
  // could not be made, a write to it failed or it could not be renamed.
  bool commit() {
    if (!f_) return false;
    const bool written = !std::ferror(f_);
    const bool closed = std::fclose(f_) == 0;
    f_ = nullptr;
    if (inPlace_) return written && closed;
    if (written && closed && std::rename(tmp_.c_str(), path_.c_str()) == 0) return true;
    std::remove(tmp_.c_str());
    return false;
  }

 private:
  std::string path_, tmp_;
  bool inPlace_ = false;
  std::FILE* f_ = nullptr;
};

// Writes size bytes to path (see File). False when the file was not written whole.
inline bool write(const std::string& path, const void* data, size_t size) {
  File f(path);
  if (!f.get() || (size && std::fwrite(data, 1, size, f.get()) != size)) return false;
  return f.commit();
}

template <class Byte>
inline bool write(const std::string& path, const std::vector<Byte>& bytes) {
  static_assert(sizeof(Byte) == 1);
  return write(path, bytes.data(), bytes.size());
}

}  // namespace fileio
