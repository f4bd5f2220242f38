// The real main loop on the built sample disc: a loader process reads a pack through the disc queue,
// which the frame loop steps, and finds its members by path, as the game's loaders do.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/h_cdvd.h"
#include "core/vost.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "engine/core/rwerror.h"
#include "platform/disc/disc.h"
#include "platform/kernel/kernel.h"
#include "tool_run.h"

namespace {

struct LoaderResult {
  s32 state = 0;
  s32 requested_at = -1;
  s32 completed_at = -1;
  u16 files = 0;
  std::string hello, note, first_line, second_line;
  u32 hello_size = 0;
  bool readme_found = false;
};
LoaderResult g_load;
CDvdReadReq* g_req;

std::string text(const char* path, u32* size_out = nullptr) {
  u32 size = 0;
  u8* d = H_NameToPtrCDvd(path, &size);
  if (size_out) *size_out = size;
  return d ? std::string(reinterpret_cast<char*>(d), size) : std::string("<none>");
}

// A loader in the game's manner: request, poll from the per-frame function, find, release.
ProcWord loader(ProcessRecord*) {
  if (g_load.state == 0) {
    g_req = H_ReqCDvdRead("test/paktest.bin", 1);
    g_load.requested_at = vostGameTickCount;
    g_load.state = 1;
    return PROC_CONTINUE;
  }
  if (!H_ReqCdvdReadSync(g_req)) return PROC_CONTINUE;
  g_load.completed_at = vostGameTickCount;
  g_load.files = g_req->files;
  g_load.hello = text("TEST/HELLO.TXT", &g_load.hello_size);
  g_load.note = text("adv/note.txt");
  // The engine's file functions read the same members.
  RwFileFunctions* fi = RwOsGetFileInterface();
  if (void* f = fi->rwfopen("test/sub/lines.txt", "rb")) {
    char line[64];
    if (fi->rwfgets(line, sizeof line, f)) g_load.first_line = line;
    if (fi->rwfgets(line, sizeof line, f)) g_load.second_line = line;
    fi->rwfclose(f);
  }
  g_load.readme_found = H_CDvdExist("test/readme.txt", 0) == 1;
  H_CDvdFree(g_req);
  g_load.state = 2;
  return PROC_END;
}

u64 g_started_at;

void hook(u64 vblank) {
  if (vblank == 10 && rootProcessId) {
    regProcess(rootProcessId, "DiscLoaderTest", 100, loader, nullptr, nullptr);
    g_started_at = vblank;
  }
  if ((g_load.state == 2 && vblank > g_started_at + 20) || vblank >= 400) ee_request_exit(0);
}

TEST(DiscRun, MainLoopReadsASampleDiscPackThroughTheQueue) {
  std::string disc = std::string(VOST_BINARY_DIR) + "/disc";
  ASSERT_TRUE(disc_set_root(disc.c_str())) << disc << " (built by the sample_disc target)";
  ee_kernel_init(1);
  ee_set_frame_hook(hook);
  testing::internal::CaptureStdout();
  try {
    vost_main();
  } catch (const EeExit&) {
  }
  std::string out = testing::internal::GetCapturedStdout();
  ee_set_frame_hook(nullptr);
  ee_kernel_shutdown();

  EXPECT_EQ(out.rfind("qrt604\n", 0), 0u);
  ASSERT_EQ(g_load.state, 2) << "the pack never completed";
  // Open, read start and first poll, two more polls, then registration: frames pass while it reads.
  EXPECT_EQ(g_load.completed_at - g_load.requested_at, 4);
  EXPECT_EQ(g_load.files, 3);
  EXPECT_EQ(g_load.hello, "Hello from the sample disc.\n");
  EXPECT_EQ(g_load.hello_size, 28u);
  EXPECT_EQ(g_load.note, "A note filed in a sibling folder of the pack.\n");
  EXPECT_EQ(g_load.first_line, "first line\n");
  EXPECT_EQ(g_load.second_line, "second line\n");
  EXPECT_TRUE(g_load.readme_found);
  // The release was applied by the queue step of a later frame (the numeric font keeps its own
  // request for the whole run).
  for (CDvdReadReq* r = H_TopCDVD.next; r; r = r->next) EXPECT_EQ(std::strstr(r->path, "PAKTEST"), nullptr) << r->path;
  EXPECT_EQ(text("test/hello.txt"), "<none>");
}

TEST(DiscRun, HeadlessRunOnTheSampleDisc) {
  std::string cmd = std::string(VOST_BINARY_DIR) + "/vost --headless --frames 120 --disc " +
                    std::string(VOST_BINARY_DIR) + "/disc 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  EXPECT_EQ(out.find("vost: disc:"), std::string::npos) << "no request of the start-up may fail:\n" << out;
}

// The disc writer (mkdisc) on a manifest whose sources it cannot read and a disc file it cannot write:
// one line on stderr naming the problem, a non-zero exit, and no disc file cut short.
TEST(DiscWriter, RefusesBadSourcesAndOutputWithOneLineAndNoFile) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    const char* manifest;
    const char* before;  // shell commands before the tool
    const char* args;
    int code;
    const char* out;
  } cases[] = {
      {"a missing source folder", "", "", "out nosrc", 1, "mkdisc: cannot read nosrc/disc.txt\n"},
      {"a folder for the manifest", "", "rm src/disc.txt; mkdir src/disc.txt;", "out src", 1,
       "mkdisc: cannot read src/disc.txt\n"},
      {"a missing source", "file TEST/A.BIN missing\n", "", "out src", 1,
       "mkdisc: src/disc.txt:1: data/missing: cannot read\n"},
      {"a folder for a source", "file TEST/A.BIN dir\n", "mkdir src/data/dir;", "out src", 1,
       "mkdisc: src/disc.txt:1: data/dir: cannot read\n"},
      {"a picture cut short", "file TEST/A.TMX cut.png\n", "printf '\\211PNG\\r\\n\\032\\n' >src/data/cut.png;", "out src", 1,
       "mkdisc: src/disc.txt:1: data/cut.png: Read Error\n"},
      {"a line of an unknown kind", "copy TEST/A.BIN a\n", "", "out src", 1,
       "mkdisc: src/disc.txt:1: unknown line kind 'copy'\n"},
      {"a file larger than the size limit", "file TEST/A.BIN big\n",
       "head -c 5000 /dev/zero >src/data/big; ulimit -f 4;", "out src", 1, "mkdisc: cannot write TEST/A.BIN\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = ToolScratch();
    fs::create_directories(dir / "src/data");
    std::ofstream(dir / "src/disc.txt") << c.manifest;
    const ToolRun r = RunTool("disc/mkdisc", c.args, dir, c.before);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    for (const char* name : {"out/TEST/A.BIN", "out/TEST/A.TMX", "out/TEST/A.BIN.tmp"})
      EXPECT_FALSE(fs::exists(dir / name)) << name;
  }
}

}  // namespace
