/*
 * Reports each name on stderr once per process, however many threads call it, since one lock
 * guards the set and the printing.
 */
#include "platform/notbuilt.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

void vostNotBuilt(const char* name) {
  static std::mutex lock;
  static std::set<std::string, std::less<>> said;
  std::lock_guard<std::mutex> hold(lock);
  if (said.find(std::string_view(name)) != said.end()) return;
  said.emplace(name);
  std::fprintf(stderr, "vost: not built yet: %s\n", name);
}
