// The game brought up on a copy of the sample disc whose ADV folder also holds effect scripts written
// by the test (assembled from readable sources), with the game sequence held still so that the test's
// processes are the only screens. The copy is made of hard links: only the scripts are new files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "adv/effasm.h"
#include "adventure/h_fade.h"
#include "core/hh_pad.h"
#include "core/vost.h"
#include "core/vostharness.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "pad_steps.h"
#include "platform/gs/gs.h"
#include "platform/pad/pad.h"
#include "scripts/y_effscript.h"
#include "ui2d/h_blbrd.h"

namespace scripttest {

namespace fs = std::filesystem;

// A disc folder that mirrors the sample disc and adds scripts to its ADV folder.
class ScriptDisc {
 public:
  ScriptDisc() {
    const fs::path sample = fs::path(VOST_BINARY_DIR) / "disc";
    char tmpl[] = "/tmp/vost-scripts-XXXXXX";
    root_ = mkdtemp(tmpl);
    // The disc layer takes no path that leads out of its folder, links included: files are hard links.
    for (const auto& e : fs::recursive_directory_iterator(sample)) {
      const fs::path to = root_ / fs::relative(e.path(), sample);
      std::error_code ec;
      if (e.is_directory())
        fs::create_directories(to, ec);
      else
        fs::create_hard_link(e.path(), to, ec);
      if (ec) fs::copy_file(e.path(), to, ec);
    }
  }
  ~ScriptDisc() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Assembles a source into script `number`; false with the linter's words when it is refused.
  bool Add(s32 number, const std::string& source, std::string* why = nullptr) {
    effasm::Result r = effasm::assemble(source);
    if (!r.ok()) {
      if (why) *why = r.errors.front();
      return false;
    }
    AddRaw(number, r.qze, r.esf);
    return true;
  }
  // Writes the two files as given.
  void AddRaw(s32 number, const std::vector<std::uint8_t>& qze, const std::vector<std::uint8_t>& esf) {
    char name[32];
    std::snprintf(name, sizeof name, "EFF%04d.QZE", number);
    Write(root_ / "ADV" / name, qze);
    std::snprintf(name, sizeof name, "EFF%04d.ESF", number);
    Write(root_ / "ADV" / name, esf);
  }
  std::string path() const { return root_.string(); }

 private:
  static void Write(const fs::path& p, const std::vector<std::uint8_t>& b) {
    std::error_code ec;
    fs::remove(p, ec);
    if (FILE* f = std::fopen(p.c_str(), "wb")) {
      std::fwrite(b.data(), 1, b.size(), f);
      std::fclose(f);
    }
  }
  fs::path root_;
};

// The game up on a script disc; frames are stepped with the controller.
class ScriptGameTest : public ::testing::Test, protected PadSteps {
 protected:
  // Writes the test's scripts before the game comes up.
  virtual void AddScripts(ScriptDisc&) {}
  void SetUp() override {
    AddScripts(disc_);
    pad_host_reset();
    H_FadeReset();
    ASSERT_TRUE(vostHarnessUp({.disc = disc_.path().c_str()}));
    HoldGameSequence();
    Idle();
    Idle();
  }
  void TearDown() override {
    pad_host_reset();
    H_FadeReset();
    h_blbrd_ptr = h_blbrd_last_ptr = h_blbrd2_ptr = h_blbrd2_last_ptr = nullptr;
    for (int i = 0; i < 3; ++i) Idle();
    vostHarnessDown();
  }
  static GsPicture Picture() {
    GsPicture p;
    gs_display_picture(&p);
    return p;
  }
  // The work of the running effect process, or null.
  static EffectScriptWork* Work() {
    ProcessRecord* p = searchProcessName("adv effect proc");
    return p ? static_cast<EffectScriptWork*>(p->data) : nullptr;
  }
  ScriptDisc disc_;
};

}  // namespace scripttest
