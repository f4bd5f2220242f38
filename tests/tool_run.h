// Runs one of the data tools as a user would, for the tests of what it does with bad input: the
// command line goes through the shell, in a scratch folder of the test's own, and what the tool
// prints on stdout and stderr comes back with its exit code.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

struct ToolRun {
  int code = -1;    // the exit code, or -1 when the tool did not end by itself (a signal)
  std::string out;  // stdout and stderr
};

// The built tool at tools/<path> of the build folder, e.g. "adv/advasm".
inline std::string ToolPath(const std::string& path) { return std::string(VOST_BINARY_DIR) + "/tools/" + path; }

// A scratch folder for the running test, empty, in the build folder (so that nothing is left behind
// in the machine's temporary folder).
inline std::filesystem::path ToolScratch() {
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path dir = std::filesystem::path(VOST_BINARY_DIR) / "tool-scratch" /
                                    (std::string(t->test_suite_name()) + "-" + t->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Runs `args` (a shell command line after the tool's path) in dir, through sh. `before` goes first in
// the same shell, e.g. "ulimit -f 4;" to limit the files the tool writes to 4 blocks of 512 bytes (a
// file size limit's signal is ignored, so that a write past it fails as on a full disc).
// A link to the full device ("ln -s /dev/full NAME;" in `before`) stands for a disc with no room.
// Where the machine has no such device, the link would make a plain file of that name through it, so
// the link then points into a folder that does not exist, which no write gets through either.
inline ToolRun RunTool(const std::string& tool, const std::string& args, const std::filesystem::path& dir,
                       std::string before = "") {
  if (!std::filesystem::is_character_file("/dev/full"))
    before = std::regex_replace(before, std::regex("ln -s /dev/full "), "ln -s /vost-no-such-folder/full ");
  const std::string cmd = "cd '" + dir.string() + "' && trap '' XFSZ && " + before + " '" + ToolPath(tool) + "' " +
                          args + " 2>&1";
  ToolRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A case of a tool's bad input or output: the shell commands run before it, its arguments, and the
// exit code and output (stdout and stderr) it must end with.
struct ToolCase {
  const char* what;
  std::string before;
  std::string args;
  int code;
  const char* out;
};

// Runs each case in a fresh scratch folder, after prepare(dir) has put the inputs there, and checks
// its exit code and output, and that none of `outputs` (names in the folder), nor a temporary file
// beside one, stands as a file after it: a tool that fails leaves no output, whole or cut short.
template <class Prepare>
void RunToolCases(const std::string& tool, const std::vector<ToolCase>& cases, const std::vector<std::string>& outputs,
                  Prepare prepare) {
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path dir = ToolScratch();
    prepare(dir);
    const ToolRun r = RunTool(tool, c.args, dir, c.before);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    for (const std::string& name : outputs)
      for (const std::string& file : {name, name + ".tmp"})
        EXPECT_FALSE(std::filesystem::is_regular_file(dir / file)) << file;
  }
}
