// Pixel-exact picture comparison against tests/<folder>/golden/NAME.png.
//
//   EXPECT_GOLDEN("platform", "gs_flat_triangle", width, height, rgba);
//
// On a mismatch the test fails, the actual picture is written to <build dir>/golden-actual/<folder>/
// NAME.png and its path is printed. With VOST_UPDATE_GOLDEN=1 in the environment the golden file is
// (re)written from the actual picture instead; look at it before committing.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/png.h"

namespace golden {

inline std::string binary_dir() {
  if (const char* e = std::getenv("VOST_BINARY_DIR")) return e;
#ifdef VOST_BINARY_DIR
  return VOST_BINARY_DIR;
#else
  return ".";
#endif
}

inline ::testing::AssertionResult compare(const char* folder, const char* name, u32 w, u32 h,
                                          const std::vector<u32>& rgba) {
  namespace fs = std::filesystem;
  fs::path gold = fs::path(VOST_SOURCE_DIR) / "tests" / folder / "golden" / (std::string(name) + ".png");
  if (rgba.size() != size_t(w) * h) return ::testing::AssertionFailure() << "picture buffer size mismatch";
  const char* upd = std::getenv("VOST_UPDATE_GOLDEN");
  if (upd && std::string(upd) == "1") {
    fs::create_directories(gold.parent_path());
    if (!png_write_rgba(gold.c_str(), w, h, rgba.data()))
      return ::testing::AssertionFailure() << "cannot write " << gold;
    return ::testing::AssertionSuccess() << "updated " << gold;
  }
  u32 gw = 0, gh = 0;
  std::vector<u32> want;
  bool have = png_read_rgba(gold.c_str(), &gw, &gh, &want);
  std::string why;
  if (!have) {
    why = "no golden picture " + gold.string() + " (run with VOST_UPDATE_GOLDEN=1 to create it)";
  } else if (gw != w || gh != h) {
    why = "size " + std::to_string(w) + "x" + std::to_string(h) + " differs from golden " + std::to_string(gw) +
          "x" + std::to_string(gh);
  } else {
    size_t bad = 0, first = 0;
    for (size_t i = 0; i < want.size(); ++i)
      if (want[i] != rgba[i]) {
        if (!bad) first = i;
        ++bad;
      }
    if (!bad) return ::testing::AssertionSuccess();
    char buf[160];
    std::snprintf(buf, sizeof buf, "%zu pixels differ; first at (%zu, %zu): got %08X, want %08X", bad, first % w,
                  first / w, rgba[first], want[first]);
    why = buf;
  }
  fs::path out = fs::path(binary_dir()) / "golden-actual" / folder / (std::string(name) + ".png");
  fs::create_directories(out.parent_path());
  png_write_rgba(out.c_str(), w, h, rgba.data());
  return ::testing::AssertionFailure() << name << ": " << why << "\n  actual picture: " << out.string();
}

}  // namespace golden

#define EXPECT_GOLDEN(folder, name, w, h, rgba) EXPECT_TRUE(::golden::compare(folder, name, w, h, rgba))
