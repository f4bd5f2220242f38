// Linked into every test program: a sanitizer report written while a test captures stderr (the
// capture puts a file in its place) would die with the capture, and the test would end with
// nothing but an exit code. When the sanitizer is about to end the program and stderr is no longer
// the file it started as, what that file holds (the report included) is copied to the original.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOST_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VOST_TEST_ASAN 1
#endif

#ifdef VOST_TEST_ASAN
#include <dlfcn.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int g_stderr = -1;  // the program's stderr as it started

void copy_captured() {
  struct stat now{}, was{};
  if (g_stderr < 0 || fstat(2, &now) != 0 || fstat(g_stderr, &was) != 0) return;
  if (!S_ISREG(now.st_mode) || (now.st_dev == was.st_dev && now.st_ino == was.st_ino)) return;
  static const char kHead[] = "\n--- stderr captured by the test when the sanitizer ended it ---\n";
  if (write(g_stderr, kHead, sizeof kHead - 1) < 0) return;
  char buf[4096];
  for (off_t at = 0;;) {
    const ssize_t n = pread(2, buf, sizeof buf, at);
    if (n <= 0) break;
    if (write(g_stderr, buf, size_t(n)) != n) break;
    at += n;
  }
}

[[maybe_unused]] const bool g_installed = [] {
  g_stderr = dup(2);
  __sanitizer_set_death_callback(copy_captured);
  // Where the undefined-behaviour checks have a runtime of their own (a shared library beside the
  // address checks' one), it keeps its own callback.
  if (void* ub = dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD)) {
    using SetCallback = void (*)(void (*)());
    if (auto set = reinterpret_cast<SetCallback>(dlsym(ub, "__sanitizer_set_death_callback"))) set(copy_captured);
  }
  return true;
}();

}  // namespace
#endif
