// Messages that name the disc file a loader refuses, in one form for every loader:
//   vost: disc: VOL:\FONTS\F11_001.TMX: reason
//   vost: disc: VOL:\BLBRD\A.TMX (pack VOL:\BLBRD\B_GP000.BIN, member A.TMX): reason
// A loader passes the path it asked for (any case, either separator); the label shows the file as
// registered in memory and, for a member of a pack, the pack and the member's own name.
#pragma once
#include <cstddef>

#include "platform/types.h"

// The label of a file: its registered name and, for a pack member, " (pack P, member M)". A path
// that is not in memory (a host file read by a tool, a file that never loaded) is shown as given.
// Always terminated; cut to fit `size`.
void H_CDvdFileLabel(const char* path, char* out, size_t size);

// Prints "vost: disc: LABEL: REASON\n" to stderr, the reason formatted as by printf.
void H_CDvdRefuse(const char* path, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The same for a request's own file (its canonical path; a pack is shown as itself).
struct CDvdReadReq;
void H_CDvdRefuseReq(const CDvdReadReq* req, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
