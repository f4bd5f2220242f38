// Messages that name the disc file a loader refuses.
#include "core/h_cdvd_report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/h_cdvd.h"

namespace {

// The reason is formatted into its own buffer and cut at 511 characters, so a long reason never
// costs the line its label or its newline.
void vreport(const char* label, const char* fmt, va_list ap) {
  char why[512];
  std::vsnprintf(why, sizeof why, fmt, ap);
  std::fprintf(stderr, "vost: disc: %s: %s\n", label, why);
}

}  // namespace

void H_CDvdFileLabel(const char* path, char* out, size_t size) {
  if (!out || !size) return;
  s32 i = path ? H_FindFileList(path) : -1;
  if (i < 0) {
    std::snprintf(out, size, "%s", path ? path : "(no name)");
    return;
  }
  const H_FILE_LIST& f = h_file_list[i];
  const CDvdReadReq* owner = f.owner;
  if (!owner || !owner->pack) {
    std::snprintf(out, size, "%s", f.name);
    return;
  }
  // A member is registered as the pack's directory followed by its own name.
  const char* last = std::strrchr(owner->path, '\\');
  // For the pack VOL:\BLBRD\B_GP000.BIN, dlen is 11, so VOL:\BLBRD\A.TMX gives the member A.TMX. A
  // name that does not begin with the pack's directory is shown whole.
  size_t dlen = last ? size_t(last - owner->path) + 1 : 0;
  const char* member = std::strncmp(f.name, owner->path, dlen) == 0 ? f.name + dlen : f.name;
  std::snprintf(out, size, "%s (pack %s, member %s)", f.name, owner->path, member);
}

void H_CDvdRefuse(const char* path, const char* fmt, ...) {
  // Room for the registered name, the pack's path and the member's name together. A longer path
  // that is not in memory is cut.
  char label[3 * CDVD_PATH_MAX];
  H_CDvdFileLabel(path, label, sizeof label);
  va_list ap;
  va_start(ap, fmt);
  vreport(label, fmt, ap);
  va_end(ap);
}

void H_CDvdRefuseReq(const CDvdReadReq* req, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vreport(req ? req->path : "(no request)", fmt, ap);
  va_end(ap);
}
