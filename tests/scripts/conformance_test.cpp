// A table of small effect scripts, each chosen and run through the effect-script test process as a
// developer would (number stepped with RIGHT, started with CIRCLE), with the script generator seeded;
// each is checked against the flags it must and must not set and, at its checkpoint (flag 97), the
// state of its objects.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "adventure/h_chardisp.h"
#include "core/h_cdvd.h"
#include "platform/text/sjis.h"
#include "script_fixture.h"
#include "state/vost_dat.h"
#include "ui2d/s_chrfnt.h"

namespace {

using scripttest::ScriptDisc;
using scripttest::ScriptGameTest;

struct Case {
  const char* name;
  std::string src;
  int limit = 300;                               // frames the script may run
  u32 seed = 1;
  std::vector<std::pair<int, u16>> presses = {};  // frame after the start, buttons (one frame)
  std::vector<int> on = {}, off = {};
  int gapFrom = -1, gapTo = -1, gap = 0;         // frames from flag gapFrom set to flag gapTo set
  std::function<void(const EffectScriptWork&)> check = {};
  std::vector<std::uint8_t> rawQze = {}, rawEsf = {};  // given as bytes instead of a source
};

std::vector<std::uint8_t> bytes(const char* s) { return std::vector<std::uint8_t>(s, s + std::strlen(s) + 1); }
std::vector<std::uint8_t> index_of(std::vector<std::string> labels) {
  std::vector<std::uint8_t> e(1, std::uint8_t(labels.size()));
  for (const std::string& l : labels) {
    std::uint8_t ent[31] = {};
    ent[0] = std::uint8_t(l.size());
    std::memcpy(ent + 1, l.data(), l.size());
    e.insert(e.end(), ent, ent + 31);
  }
  return e;
}

const char kObject[] = "B_GRP_READ 5\n";

// Objects n and n + 1, for each n of firsts, made and at the same place.
void expect_same_places(const EffectScriptWork& w, std::initializer_list<int> firsts) {
  for (int n : firsts) {
    ASSERT_NE(w.idSprite[n], nullptr) << "object " << n;
    ASSERT_NE(w.idSprite[n + 1], nullptr) << "object " << n + 1;
    EXPECT_EQ(w.idSprite[n]->x, w.idSprite[n + 1]->x) << "object " << n;
    EXPECT_EQ(w.idSprite[n]->y, w.idSprite[n + 1]->y) << "object " << n;
  }
}

// Ends the live processes of a name (not those already ending) and tells how many there were.
int end_live(const char* name) {
  int n = 0;
  while (ProcessRecord* p = searchProcessName(name)) {
    if (getProcessStat(p) == s32(PROC_STATE_ENDING)) break;
    ++n;
    killProcess(p);
  }
  return n;
}

std::vector<Case> cases() {
  std::vector<Case> c;
  c.push_back({.name = "labels sharing a prefix: the jump finds AB, not ABC",
               .src = "JMP# AB,\n:ABC,\nFLAG_ON 20\nEND\n:AB,\nFLAG_ON 21\nEND\n",
               .on = {21},
               .off = {20}});
  c.push_back({.name = "a second jump to a passed label lands after it",
               .src = ":TOP,\nIF(F40,ON),JMP# DONE}\nFLAG_ON 40\nFLAG_ON 41\nJMP# TOP,\n:DONE,\nFLAG_ON 42\nEND\n",
               .on = {40, 41, 42},
               .check = {}});
  c.push_back({.name = "IF on a clear flag and IF OFF on a set flag",
               .src = "FLAG_ON 30\nIF(F31,ON),FLAG_ON 32}\nIF(F30,ON),FLAG_ON 33}\nIF(F31,OFF),FLAG_ON 34}\n"
                      "IF(F30,OFF),FLAG_ON 35}\nFLAG_ON 36\nEND\n",
               .on = {30, 33, 34, 36},
               .off = {32, 35}});
  c.push_back({.name = "WAIT 3 takes seven frames from the flag before to the flag after",
               .src = "FLAG_ON 10\nWAIT 3\nFLAG_ON 11\nEND\n",
               .on = {10, 11},
               .gapFrom = 10,
               .gapTo = 11,
               .gap = 7});
  c.push_back({.name = "WAIT 0 takes four",
               .src = "FLAG_ON 10\nWAIT 0\nFLAG_ON 11\nEND\n",
               .on = {10, 11},
               .gapFrom = 10,
               .gapTo = 11,
               .gap = 4});
  // Flags have 16 bits and numbers 32: a flag past the table is none, also one that would wrap to a
  // flag of it (65616 is 80 in 16 bits), and a key code past 8 bits is no button (259 is CIRCLE's 3).
  c.push_back({.name = "flag numbers past the flag table change and test no flag of it",
               .src = "FLAG_ON 80\nFLAG_ON 83\nFLAG_ON 65617\n"
                      "IF(F65619,ON),FLAG_ON 84}\nIF(F65619,OFF),FLAG_ON 85}\nIF(F83,ON),FLAG_ON 65622}\n"
                      "IF(F83,ON),FLAG_OFF 65616}\nFLAG_OFF 65616\nFLAG_OFF -65453\n"
                      "COMP_SET# GO,65624\nFLAG_ON 88\nWAIT 1\nFLAG_ON 89\nEND\n"
                      ":GO,\nFLAG_ON 90\nEND\n",
               .on = {80, 83, 85, 88, 89},
               .off = {81, 84, 86, 90}});
  c.push_back({.name = "KEY_SET# with a key code past 8 bits is armed on no button",
               .src = "KEY_SET# HIT,259\n:LOOP,\nWAIT 1\nJMP# LOOP,\n:HIT,\nFLAG_ON 50\nEND\n",
               .limit = 40,
               .presses = {{20, PAD_CIRCLE}},
               .off = {50}});
  // Frame counts and loop counts are kept in 16 bits: a longer one is held to 32767 (WAIT 40000 and a
  // MOVE over 40000 frames would otherwise take none, a fade over 65540 frames four, a loop count of
  // 65536 none).
  c.push_back({.name = "frame and loop counts past 16 bits are held to 32767",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 X 100 Y 100 ALPHA 255 MOVE 300,100,40000,0\n"
                      "ID_OBJ 1 GRP 5 ANIM 0 ALPHA 255 L_FADE 0,0,0,255,0,0,0,0,65540,0,1\n"
                      "ID_OBJ 2 GRP 5 ANIM 0 X 0 Y 0 ALPHA 255 L_MOVE 0,0,50,0,2,0,65536\n"
                      "ID_OBJ 3 GRP 5 ANIM 0 ALPHA 255 S_ROLL 0 ROLL 90,65546\n"
                      "SRNFADE 40000,0,0\n"
                      "WAIT 12\nFLAG_ON 97\nWAIT 40000\nFLAG_ON 98\nEND\n",
               .limit = 40,
               .on = {97},
               .off = {98},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.id[0].moveActive, 1);
                     EXPECT_LT(w.idSprite[0]->x, 101.0f);
                     EXPECT_EQ(w.id[1].fadeActive, 1);
                     EXPECT_GT(w.idSprite[1]->fade[0].a, 250);
                     EXPECT_EQ(w.id[2].moveActive, 1);
                     EXPECT_EQ(w.id[3].rollActive, 1);
                     EXPECT_LT(w.idSprite[3]->rotation, 1.0f);
                     EXPECT_EQ(w.veil.state, 2);
                     EXPECT_LT(Y_ScreenFadeAlpha(w.veil.proc), 5);
                   }});
  // A shake's widths are kept in 16 bits: 65537 would shake by 1 (not at all), 40000 only to one side
  // and by more than its width. They are held to 32767, offsets within half of it either way.
  c.push_back({.name = "ID object SHAKE widths past 16 bits are held to 32767",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 X 100 Y 100 ALPHA 255 SHAKE 65537,65537\n"
                      "ID_OBJ 1 GRP 5 ANIM 0 X 100 Y 100 ALPHA 255 SHAKE 40000,40000\n"
                      "WAIT 5\nFLAG_ON 97\nWAIT 2\nEND\n",
               .limit = 40,
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_GT(std::fabs(w.id[0].shakeOffX) + std::fabs(w.id[0].shakeOffY), 2.0f);
                     for (int n : {0, 1}) {
                       EXPECT_LE(std::fabs(w.id[n].shakeOffX), 16384.0f) << "object " << n;
                       EXPECT_LE(std::fabs(w.id[n].shakeOffY), 16384.0f) << "object " << n;
                     }
                   }});
  // COMDEPTH places the sprite at a depth taken whole, as DEPTH does: in 16 bits 65546 would be 10 and
  // 40000 a depth in front of everything.
  c.push_back({.name = "ID object COMDEPTH past 16 bits is taken whole",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 COMDEPTH 65546\nID_OBJ 1 GRP 5 ANIM 0 COMDEPTH 40000\n"
                      "ID_OBJ 2 GRP 5 ANIM 0 COMDEPTH -20\nFLAG_ON 97\nWAIT 2\nEND\n",
               .limit = 40,
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     const float want[3] = {65546.0f, 40000.0f, -20.0f};
                     for (int n = 0; n < 3; ++n) {
                       ASSERT_NE(w.idSprite[n], nullptr);
                       EXPECT_EQ(w.idSprite[n]->depth, want[n]) << "object " << n;
                     }
                   }});
  // An object's group is kept in 16 bits, all ones marking a free slot: "GRP 65541" would be group 5,
  // which a COPY then makes a sprite of, and "GRP -1" or "GRP 65535" would mark a live object free.
  // Such a group is refused and the object keeps the one it had; 65534 still fits and is kept.
  c.push_back({.name = "an object GRP past 16 bits or on the free-slot mark is refused",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 65541 ANIM 0\nID_OBJ 1 COPY 0\n"
                      "ID_OBJ 2 GRP 5 ANIM 0 ALPHA 255 GRP -1\nID_OBJ 3 GRP 5 ANIM 0 ALPHA 255 GRP 65535\n"
                      "ID_OBJ 4 GRP 65534\n"
                      "LK_OBJ 0 GRP -65531 ANIM 0\nLK_OBJ 1 COPY 0\nLK_OBJ 2 GRP 5 ANIM 0 GRP 65535\n"
                      "FLAG_ON 97\nWAIT 2\nEND\n",
               .limit = 40,
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.id[0].group, EFF_FREE);
                     EXPECT_EQ(w.idSprite[1], nullptr);
                     EXPECT_EQ(w.id[2].group, 5);
                     EXPECT_EQ(w.id[3].group, 5);
                     EXPECT_EQ(w.id[4].group, 65534);
                     EXPECT_EQ(w.lk[0].group, EFF_FREE);
                     EXPECT_EQ(w.lkSprite[1], nullptr);
                     EXPECT_EQ(w.lk[2].group, 5);
                   }});
  // A wave's amplitude is kept in a byte and its axis in a signed byte: an amplitude of 300 would swing
  // by 44 and -10 by 246, and axis 257 or -255 would be axis 1. The amplitude is held to 0-255; an
  // axis past the byte is refused and the object stays where it was. Axis 1 and 2 are kept as given.
  c.push_back({.name = "wave amplitudes past their byte are held, axes past theirs refused",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 ALPHA 255 SMOVE 0,100,100,100,300,0,1,1,20,0,0\n"
                      "ID_OBJ 1 GRP 5 ANIM 0 ALPHA 255 CMOVE 0,100,100,100,-10,0,1,1,20,0,0\n"
                      "ID_OBJ 2 GRP 5 ANIM 0 ALPHA 255 X 50 Y 60 SMOVE 0,100,100,100,20,0,1,257,20,0,0\n"
                      "ID_OBJ 3 GRP 5 ANIM 0 ALPHA 255 X 50 Y 60 SSMOVE 0,100,100,100,20,0,1,-255,10,20,0,0\n"
                      "ID_OBJ 4 GRP 5 ANIM 0 ALPHA 255 SSMOVE 0,100,100,100,255,0,1,1,10,20,0,0\n"
                      "ID_OBJ 5 GRP 5 ANIM 0 ALPHA 255 X 50 Y 60 SMOVE 0,100,100,100,20,0,1,2,20,0,0\n"
                      "WAIT 5\nFLAG_ON 97\nWAIT 2\nEND\n",
               .limit = 40,
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.id[0].waveAmp, 255);
                     EXPECT_EQ(w.id[1].waveAmp, 0);
                     EXPECT_EQ(w.id[4].waveAmp, 255);
                     EXPECT_EQ(w.id[4].waveAxis, 1);
                     EXPECT_EQ(w.id[5].waveAxis, 2);
                     EXPECT_EQ(w.id[5].waveKind, 1);
                     for (int n : {2, 3}) {
                       EXPECT_EQ(w.id[n].waveKind, 0) << "object " << n;
                       EXPECT_EQ(w.id[n].wavyActive, 0) << "object " << n;
                       ASSERT_NE(w.idSprite[n], nullptr);
                       EXPECT_EQ(w.idSprite[n]->x, 50.0f) << "object " << n;
                       EXPECT_EQ(w.idSprite[n]->y, 60.0f) << "object " << n;
                     }
                     // Held to 255 the swing goes below its start by more than 44.
                     EXPECT_LT(w.idSprite[0]->y, 100.0f - 44.0f);
                   }});
  // SMOVE and SSMOVE keep their loop count in a signed byte, -1 for endless: 255 would loop for good
  // and 256 not at all. A count past the byte is held to -128 to 127; one that fits is kept.
  c.push_back({.name = "SMOVE and SSMOVE loop counts past their byte are held to it",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 ALPHA 255 SMOVE 0,100,100,100,20,0,1,1,0,0,255\n"
                      "ID_OBJ 1 GRP 5 ANIM 0 ALPHA 255 SMOVE 0,100,100,100,20,0,1,1,2,0,256\n"
                      "ID_OBJ 2 GRP 5 ANIM 0 ALPHA 255 SSMOVE 0,100,100,100,20,0,1,1,10,0,0,65535\n"
                      "ID_OBJ 3 GRP 5 ANIM 0 ALPHA 255 SMOVE 0,100,100,100,20,0,1,1,0,0,100\n"
                      "ID_OBJ 4 GRP 5 ANIM 0 ALPHA 255 SMOVE 0,100,100,100,20,0,1,1,0,0,-1\n"
                      "WAIT 150\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.id[0].waveLoopCount, 127);
                     EXPECT_EQ(w.id[0].waveKind, 0);
                     EXPECT_EQ(w.id[1].waveKind, 1);
                     EXPECT_EQ(w.id[2].waveLoopCount, 127);
                     EXPECT_EQ(w.id[2].wavyActive, 0);
                     EXPECT_EQ(w.id[3].waveLoopCount, 100);
                     EXPECT_EQ(w.id[3].waveKind, 0);
                     EXPECT_EQ(w.id[4].waveLoopCount, -1);
                     EXPECT_EQ(w.id[4].waveKind, 1);
                   }});
  // A wave swings to one side for side 0 and to the other for any other, kept in a signed byte: 256 or
  // -256 would swing as 0 does. A side past the byte is held to it and swings as any other than 0.
  c.push_back({.name = "a wave side past its byte swings as any side other than 0",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 ALPHA 255 SMOVE 0,100,100,100,20,256,1,1,20,0,0\n"
                      "ID_OBJ 1 GRP 5 ANIM 0 ALPHA 255 SMOVE 0,100,100,100,20,1,1,1,20,0,0\n"
                      "ID_OBJ 2 GRP 5 ANIM 0 ALPHA 255 CMOVE 0,100,100,100,20,-256,1,0,20,0,0\n"
                      "ID_OBJ 3 GRP 5 ANIM 0 ALPHA 255 CMOVE 0,100,100,100,20,-1,1,0,20,0,0\n"
                      "WAIT 5\nFLAG_ON 97\nWAIT 2\nEND\n",
               .limit = 40,
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     expect_same_places(w, {0, 2});
                     for (int n : {0, 2}) EXPECT_NE(w.id[n].waveSide, 0) << "object " << n;
                   }});
  // A_TYPE keeps its code in a byte and CHANIME its play mode in a signed byte: A_TYPE 256 or 65536
  // would set code 0 (loop) and CHANIME 261 mode 5 (a plain texture). Such a number is refused and the
  // object keeps its play mode.
  c.push_back({.name = "A_TYPE and CHANIME numbers past their byte are refused",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 ALPHA 255 A_TYPE 3 A_TYPE 256\n"
                      "ID_OBJ 1 GRP 5 ANIM 0 ALPHA 255 CHANIME 3\nID_OBJ 1 CHANIME 261\n"
                      "ID_OBJ 2 GRP 5 ANIM 0 ALPHA 255 CHANIME 3\nID_OBJ 2 CHANIME -254\n"
                      "LK_OBJ 0 GRP 5 ANIM 0 OBJ_NUM 0 ALPHA 255 A_TYPE 4 A_TYPE 65536\n"
                      "WAIT 2\nFLAG_ON 97\nWAIT 2\nEND\n",
               .limit = 40,
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     for (int n = 0; n < 3; ++n) ASSERT_NE(w.idSprite[n], nullptr) << "object " << n;
                     ASSERT_NE(w.lkSprite[0], nullptr);
                     EXPECT_EQ(w.id[0].playCode, 3);
                     EXPECT_EQ(w.idSprite[0]->playMode, BLBRD_PLAY_END);
                     EXPECT_EQ(w.idSprite[1]->playMode, BLBRD_PLAY_FROZEN);
                     EXPECT_EQ(w.idSprite[2]->playMode, BLBRD_PLAY_FROZEN);
                     EXPECT_EQ(w.lk[0].playCode, 4);
                     EXPECT_EQ(w.lkSprite[0]->playMode, BLBRD_PLAY_FROZEN);
                   }});
  // PHANTOM keeps its delay in a byte: 256 frames would be none and the phantom would go with its
  // source. A longer delay is held to 255 frames.
  c.push_back({.name = "a PHANTOM delay past its byte is held to 255 frames",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 ALPHA 255 FADE 255,255,255,0,100,0\n"
                      "ID_OBJ 1 GRP 5 ANIM 0 ALPHA 255 PHANTOM 0,256\n"
                      "ID_OBJ 2 GRP 5 ANIM 0 ALPHA 255 PHANTOM 0,255\n"
                      "WAIT 10\nFLAG_ON 97\nWAIT 2\nEND\n",
               .limit = 40,
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     for (int n = 0; n < 3; ++n) ASSERT_NE(w.idSprite[n], nullptr) << "object " << n;
                     EXPECT_LT(w.idSprite[0]->fade[0].a, 250);
                     EXPECT_EQ(w.id[1].phantomDelay, 255);
                     EXPECT_EQ(w.idSprite[1]->fade[0].a, w.idSprite[2]->fade[0].a);
                     EXPECT_EQ(w.idSprite[1]->fade[0].a, 255);
                   }});
  // A transition's mode (0 to 2; any other holds the start until the end) is kept in a byte: MOVE mode
  // 257 or -255 would ease as mode 1 and FADE mode 256 run as mode 0. One past the byte is no mode.
  c.push_back({.name = "transition modes past their byte are no mode",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 X 100 Y 100 ALPHA 255 MOVE 300,100,20,257\n"
                      "ID_OBJ 1 GRP 5 ANIM 0 X 100 Y 100 ALPHA 255 MOVE 300,100,20,3\n"
                      "ID_OBJ 2 GRP 5 ANIM 0 ALPHA 255 FADE 0,0,0,0,20,256\n"
                      "ID_OBJ 3 GRP 5 ANIM 0 ALPHA 255 FADE 0,0,0,0,20,3\n"
                      "LK_OBJ 0 GRP 5 ANIM 0 OBJ_NUM 4 ALPHA 255 MOVE 200,0,20,-255\n"
                      "LK_OBJ 1 GRP 5 ANIM 0 OBJ_NUM 4 ALPHA 255 MOVE 200,0,20,3\n"
                      "WAIT 5\nFLAG_ON 97\nWAIT 2\nEND\n",
               .limit = 40,
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     for (int n = 0; n < 4; ++n) ASSERT_NE(w.idSprite[n], nullptr) << "object " << n;
                     EXPECT_EQ(w.idSprite[0]->x, w.idSprite[1]->x);
                     EXPECT_EQ(w.idSprite[2]->fade[0].a, w.idSprite[3]->fade[0].a);
                     ASSERT_NE(w.lkSprite[0], nullptr);
                     ASSERT_NE(w.lkSprite[1], nullptr);
                     EXPECT_EQ(w.lkSprite[0]->x, w.lkSprite[1]->x);
                   }});
  // Colours are kept in bytes: ALPHA 256 would hide the object and RED 300 be 44. A colour past the
  // byte is held to 0-255, in the sub-commands and in the fades of ID and link objects.
  c.push_back({.name = "object colours past their byte are held to 0-255",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 ALPHA 256 RED 300 GREEN -10\n"
                      "ID_OBJ 1 GRP 5 ANIM 0 ALPHA 255 FADE 256,0,0,511,4,0\n"
                      "ID_OBJ 2 GRP 5 ANIM 0 ALPHA 255 L_FADE 0,0,0,255,0,0,0,256,4,0,1\n"
                      "LK_OBJ 0 GRP 5 ANIM 0 OBJ_NUM 0 ALPHA 256\n"
                      "WAIT 10\nFLAG_ON 97\nWAIT 2\nEND\n",
               .limit = 40,
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     for (int n = 0; n < 3; ++n) ASSERT_NE(w.idSprite[n], nullptr) << "object " << n;
                     ASSERT_NE(w.lkSprite[0], nullptr);
                     EXPECT_EQ(w.idSprite[0]->fade[0].a, 255);
                     EXPECT_EQ(w.idSprite[0]->colour[0].r, 255);
                     EXPECT_EQ(w.idSprite[0]->colour[0].g, 0);
                     EXPECT_EQ(w.idSprite[1]->fade[0].a, 255);
                     EXPECT_EQ(w.idSprite[1]->colour[0].r, 255);
                     EXPECT_EQ(w.idSprite[2]->fade[0].a, 255);
                     EXPECT_EQ(w.lkSprite[0]->fade[0].a, 255);
                   }});
  // R_MOVE's start angle (degrees) is kept in 16 bits: 65626 would start at 90 rather than at 106, and
  // -65430 at 106 rather than at -270. One past 16 bits is taken by whole turns; those that fit stay.
  c.push_back({.name = "an R_MOVE start angle past 16 bits is taken by whole turns",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 ALPHA 255 R_MOVE 200,200,100,65626,1000\n"
                      "ID_OBJ 1 GRP 5 ANIM 0 ALPHA 255 R_MOVE 200,200,100,106,1000\n"
                      "ID_OBJ 2 GRP 5 ANIM 0 ALPHA 255 R_MOVE 200,200,100,-65430,1000\n"
                      "ID_OBJ 3 GRP 5 ANIM 0 ALPHA 255 R_MOVE 200,200,100,-270,1000\n"
                      "ID_OBJ 4 GRP 5 ANIM 0 ALPHA 255 R_MOVE 200,200,100,400,1000\n"
                      "ID_OBJ 5 GRP 5 ANIM 0 ALPHA 255 R_MOVE 200,200,100,40,1000\n"
                      "WAIT 5\nFLAG_ON 97\nWAIT 2\nEND\n",
               .limit = 40,
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     expect_same_places(w, {0, 2});
                     // 400 fits 16 bits and is kept as given (its cosine and sine taken of 400).
                     ASSERT_NE(w.idSprite[4], nullptr);
                     ASSERT_NE(w.idSprite[5], nullptr);
                     EXPECT_NE(w.idSprite[4]->x, w.idSprite[5]->x);
                   }});
  // The start angle's field is signed: 32768 to 65535 would wrap to a negative angle and start the
  // turn elsewhere (40000 at 24 rather than 40). They are taken by whole turns as well.
  c.push_back({.name = "an R_MOVE start angle of 32768 to 65535 is taken by whole turns",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 ALPHA 255 R_MOVE 200,200,100,40000,1000\n"
                      "ID_OBJ 1 GRP 5 ANIM 0 ALPHA 255 R_MOVE 200,200,100,40,1000\n"
                      "ID_OBJ 2 GRP 5 ANIM 0 ALPHA 255 R_MOVE 200,200,100,65535,1000\n"
                      "ID_OBJ 3 GRP 5 ANIM 0 ALPHA 255 R_MOVE 200,200,100,15,1000\n"
                      "ID_OBJ 4 GRP 5 ANIM 0 ALPHA 255 R_MOVE 200,200,100,32768,1000\n"
                      "ID_OBJ 5 GRP 5 ANIM 0 ALPHA 255 R_MOVE 200,200,100,8,1000\n"
                      "WAIT 5\nFLAG_ON 97\nWAIT 2\nEND\n",
               .limit = 40,
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     expect_same_places(w, {0, 2, 4});
                   }});
  // RRL_MOVE's sweep (degrees) and a wave's cycle count are kept in 16 bits: a sweep of 40000 would
  // turn the other way (-25536), one of 65536 not at all (0), and 65537 cycles would be 1. They are
  // held to -32768 to 32767 and move as the held value does.
  c.push_back({.name = "revolution sweeps and wave cycles past 16 bits are held to them",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 ALPHA 255 RRL_MOVE 100,100,200,200,40000,20,0,0\n"
                      "ID_OBJ 1 GRP 5 ANIM 0 ALPHA 255 RRL_MOVE 100,100,200,200,32767,20,0,0\n"
                      "ID_OBJ 2 GRP 5 ANIM 0 ALPHA 255 RRL_MOVE 100,100,200,200,65536,20,0,0\n"
                      "ID_OBJ 3 GRP 5 ANIM 0 ALPHA 255 RRL_MOVE 100,100,200,200,32767,20,0,0\n"
                      "ID_OBJ 4 GRP 5 ANIM 0 ALPHA 255 RRL_MOVE 100,100,200,200,-40000,20,0,0\n"
                      "ID_OBJ 5 GRP 5 ANIM 0 ALPHA 255 RRL_MOVE 100,100,200,200,-32768,20,0,0\n"
                      "ID_OBJ 6 GRP 5 ANIM 0 ALPHA 255 SMOVE 0,100,100,100,20,0,65537,1,20,0,0\n"
                      "ID_OBJ 7 GRP 5 ANIM 0 ALPHA 255 SMOVE 0,100,100,100,20,0,32767,1,20,0,0\n"
                      "ID_OBJ 8 GRP 5 ANIM 0 ALPHA 255 SSMOVE 0,100,100,100,20,0,-65535,1,10,20,0,0\n"
                      "ID_OBJ 9 GRP 5 ANIM 0 ALPHA 255 SSMOVE 0,100,100,100,20,0,-32768,1,10,20,0,0\n"
                      "WAIT 3\nFLAG_ON 97\nWAIT 2\nEND\n",
               .limit = 40,
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     expect_same_places(w, {0, 2, 4, 6, 8});
                   }});
  c.push_back({.name = "KEY_SET# on CIRCLE jumps on the press",
               .src = "KEY_SET# HIT,3\n:LOOP,\nWAIT 1\nJMP# LOOP,\n:HIT,\nFLAG_ON 50\nEND\n",
               .limit = 60,
               .presses = {{20, PAD_CIRCLE}},
               .on = {50}});
  c.push_back({.name = "KEY_SET# on TRIANGLE ignores CIRCLE",
               .src = "KEY_SET# HIT,4\n:LOOP,\nWAIT 1\nJMP# LOOP,\n:HIT,\nFLAG_ON 50\nEND\n",
               .limit = 40,
               .presses = {{20, PAD_CIRCLE}},
               .off = {50}});
  c.push_back({.name = "KEY_SET# stays armed and breaks off a WAIT each time",
               .src = "KEY_SET# HIT,0\nWAIT 200\nEND\n:HIT,\nIF(F51,ON),JMP# TWICE}\nFLAG_ON 51\nWAIT 200\nEND\n"
                      ":TWICE,\nFLAG_ON 52\nEND\n",
               .limit = 80,
               .presses = {{10, PAD_START}, {30, PAD_SELECT}},
               .on = {51, 52}});
  c.push_back({.name = "COMP_SET# on a flag set in the same frame jumps in that frame's object pass",
               .src = "COMP_SET# GO,45\nFLAG_ON 45\n:IDLE,\nWAIT 100\nFLAG_ON 46\nEND\n:GO,\nFLAG_ON 47\nEND\n",
               .on = {45, 47},
               .off = {46}});
  c.push_back({.name = "R_JUMP# with one label always takes the first",
               .src = "R_JUMP# A,#B,#C,#D,#E,1\n:A,\nFLAG_ON 51\nEND\n:B,\nFLAG_ON 52\nEND\n:C,\nEND\n:D,\nEND\n:E,\nEND\n",
               .seed = 99,
               .on = {51},
               .off = {52}});
  for (u32 seed : {3u, 7u, 12u}) {
    EffSrand(seed);
    const int pick = EffRand() % 5;
    Case r{.name = "R_JUMP# among five labels takes the seeded generator's pick",
           .src = "R_JUMP# A,#B,#C,#D,#E,5\n:A,\nFLAG_ON 51\nEND\n:B,\nFLAG_ON 52\nEND\n:C,\nFLAG_ON 53\nEND\n"
                  ":D,\nFLAG_ON 54\nEND\n:E,\nFLAG_ON 55\nEND\n",
           .seed = seed};
    for (int i = 0; i < 5; ++i) (i == pick ? r.on : r.off).push_back(51 + i);
    c.push_back(r);
  }
  c.push_back({.name = "R_JUMP# with no label to choose from is not taken",
               .on = {56},
               .off = {57},
               .rawQze = bytes("R_JUMP#A,#A,#A,#A,#A,0FLAG_ON56END:A,FLAG_ON57END"),
               .rawEsf = index_of({"A"})});
  c.push_back({.name = "an unknown statement is stepped over",
               .on = {60, 61},
               .rawQze = bytes("FLAG_ON60BOGUS1FLAG_ON61END"),
               .rawEsf = index_of({})});
  c.push_back({.name = "a jump to a label that is in neither file is not taken",
               .on = {62, 63},
               .rawQze = bytes("FLAG_ON62JMP#NOWHERE,FLAG_ON63END"),
               .rawEsf = index_of({})});
  c.push_back({.name = "a label in the index but not in the text: the jump is not taken",
               .on = {64},
               .rawQze = bytes("JMP#GHOST,FLAG_ON64END"),
               .rawEsf = index_of({"GHOST"})});
  c.push_back({.name = "a loop without a wait is cut every frame and goes on",
               .src = "FLAG_ON 65\n:SPIN,\nJMP# SPIN,\nEND\n",
               .limit = 5,
               .on = {65}});
  c.push_back({.name = "a text without END ends at its last statement",
               .on = {66},
               .rawQze = bytes("FLAG_ON66"),
               .rawEsf = index_of({})});
  c.push_back({.name = "a WAIT without a frame count does not hang",
               .on = {67},
               .rawQze = bytes("WAITFLAG_ON67END"),
               .rawEsf = index_of({})});
  c.push_back({.name = "a script refused for its index ends at once",
               .off = {68},
               .rawQze = bytes("FLAG_ON68END"),
               .rawEsf = {3, 1, 'A'}});
  c.push_back({.name = "ID object MOVE lands on its target; trails fall off by the count",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 X 100 Y 100 ALPHA 255 MOVE 200,150,10,0\n"
                      "ID_OBJ 1 GRP 5 ANIM 0 X 50 Y 50 ALPHA 200 IM_NUM 4 SETEND}\n"
                      "ID_OBJ 2 GRP 5 ANIM 0 X 300 Y 300 ALPHA 255 IM_NUM 4 SETEND}\n"
                      "WAIT 12\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     ASSERT_NE(w.idSprite[0], nullptr);
                     EXPECT_EQ(w.idSprite[0]->x, 200.0f);
                     EXPECT_EQ(w.idSprite[0]->y, 150.0f);
                     EXPECT_EQ(w.id[0].moveActive, 0);
                     const u8 want1[4] = {200, 150, 100, 50}, want2[4] = {252, 189, 126, 63};
                     for (int k = 0; k < 4; ++k) {
                       ASSERT_NE(w.id[1].trail[k].sprite, nullptr);
                       EXPECT_EQ(w.id[1].trail[k].sprite->fade[0].a, want1[k]) << "trail " << k;
                       EXPECT_EQ(w.id[2].trail[k].sprite->fade[3].a, want2[k]) << "trail " << k;
                     }
                   }});
  c.push_back({.name = "ID object L_MOVE count 2 goes out and back; L_ROLL count 1 turns twice and rests",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 X 0 Y 0 L_MOVE 10,20,50,60,5,0,2\n"
                      "ID_OBJ 1 GRP 5 ANIM 0 S_ROLL 0 L_ROLL 90,10,1\n"
                      "ID_OBJ 2 GRP 5 ANIM 0 X 0 Y 0 L_MOVE 10,20,50,60,5,0,1\n"
                      "WAIT 30\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.idSprite[0]->x, 10.0f);
                     EXPECT_EQ(w.idSprite[0]->y, 20.0f);
                     EXPECT_EQ(w.id[0].moveActive, 0);
                     EXPECT_EQ(w.idSprite[2]->x, 50.0f);
                     EXPECT_EQ(w.idSprite[2]->y, 60.0f);
                     EXPECT_EQ(w.idSprite[1]->rotation, 90.0f);
                     EXPECT_EQ(w.id[1].rollActive, 0);
                     EXPECT_EQ(w.id[1].rollLoopCounter, 2);
                   }});
  c.push_back({.name = "an L_MOVE from the largest X comes back to it (the float past the integers is held to them)",
               .src = std::string(kObject) + "ID_OBJ 0 GRP 5 ANIM 0 L_MOVE 2147483647,20,0,60,5,0,2\n"
                      "WAIT 30\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.idSprite[0]->x, 2147483648.0f);
                     EXPECT_EQ(w.idSprite[0]->y, 20.0f);
                     EXPECT_EQ(w.id[0].moveActive, 0);
                   }});
  // Script numbers near the ends of the integers become floats just past them (2147483647 is
  // 2147483648.0f); where a statement takes such a value back as an integer it is held to them.
  c.push_back({.name = "rolls, copies, depths, orbits and texts at the ends of the integers are held to them",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 X 2147483647 Y 0 DEPTH 2147483647 ALPHA 255 SETEND}\n"
                      "ID_OBJ 1 GRP 5 ANIM 0 ALPHA 255 S_ROLL 2147483647 L_ROLL 0,10,0\n"
                      "ID_OBJ 2 GRP 5 ANIM 0 ALPHA 255 COPY 0\n"
                      "LK_OBJ 0 GRP 5 ANIM 1 OBJ_NUM 0 X 0 Y 0 DEPTH 2147483647 ALPHA 255 S_ROLL 2147483647 "
                      "ROLL -2147483648,10\n"
                      "LK_OBJ 1 GRP 5 ANIM 1 OBJ_NUM 0 ALPHA 255 COPY 0\n"
                      "LK_OBJ 2 GRP 5 ANIM 1 OBJ_NUM 0 X 50 Y 0 ALPHA 255 RNROLL -2147483648,2147483647\n"
                      "LK_OBJ 3 GRP 5 ANIM 1 OBJ_NUM 0 X 50 Y 0 ALPHA 255 ROLL_LK 1 SETEND}\n"
                      "ID_OBJ 0 S_ROLL 0 L_ROLL 2147483647,30,0\n"
                      "MES 0 IM_NUM 2\n"
                      "MES 0 SET{ X 2147483647 Y -2147483648 WORD あ SETEND}\n"
                      "WAIT 5\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.id[1].startAngle, 2147483648.0f);
                     EXPECT_EQ(w.id[2].targetDepth, 2147483647);
                     EXPECT_EQ(w.lk[0].rollStart, 2147483647);
                     ASSERT_NE(w.lkSprite[1], nullptr);
                     EXPECT_EQ(w.lkSprite[1]->x, 2147483648.0f);
                     EXPECT_EQ(w.lk[1].depth, 2147483648.0f);
                     EXPECT_EQ(w.lk[2].spiralActive, 1);
                     EXPECT_EQ(w.lk[2].orbitSweep, 2147483648.0f);
                     EXPECT_EQ(w.lk[3].rollFollowRate, 360.0f / 2147483647.0f);
                     EXPECT_EQ(w.mes[0].copy[0].x, 2147483647);
                     EXPECT_EQ(w.mes[0].copy[0].y, -2147483647 - 1);
                   }});
  c.push_back({.name = "object numbers outside 0-119 and a trail count above 10 are refused",
               .src = std::string(kObject) +
                      "ID_OBJ 120 GRP 5 ANIM 0 ALPHA 255 MOVE 1,1,1,0\n"
                      "ID_OBJ 3 GRP 5 ANIM 0 ALPHA 255 IM_NUM 11 COPY 500\n"
                      "OBJ_FREE -1\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.id[3].trailCount, 0);
                     EXPECT_NE(w.idSprite[3], nullptr);
                   }});
  // A zoom or loop move ends on its own; its process record is given back and may be taken by the next
  // process made, here another object's zoom, which OBJ_FREE and a new ZOOM of the first must leave.
  c.push_back({.name = "an ended ZOOM's process is not ended again when a later process took its place",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 ALPHA 255 ZOOM 10,10,0\n"
                      "ID_OBJ 2 GRP 5 ANIM 0 ALPHA 255 R_MOVE 100,100,50,0,1\n"
                      "WAIT 4\n"
                      "ID_OBJ 1 GRP 5 ANIM 0 ALPHA 255 ZOOM 10,10,1000\n"
                      "ID_OBJ 3 GRP 5 ANIM 0 ALPHA 255 ZOOM 10,10,1000\n"
                      "ID_OBJ 0 ZOOM 10,10,0\nOBJ_FREE 2\n"
                      "WAIT 6\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     for (int n : {1, 3}) {
                       EXPECT_EQ(getProcessStat(w.id[n].spriteProc), s32(PROC_STATE_RUNNING)) << "object " << n;
                       ASSERT_NE(w.idSprite[n], nullptr);
                       EXPECT_LT(w.idSprite[n]->scaleX, 0.995f) << "object " << n;
                     }
                   }});
  c.push_back({.name = "OBJ_FREE frees the slot: its channels stop and a later ANIM makes a new sprite",
               .src = std::string(kObject) +
                      "ID_OBJ 4 GRP 5 ANIM 0 ALPHA 255 IM_NUM 2 MOVE 300,300,50,0\n"
                      "WAIT 2\nOBJ_FREE 4\nWAIT 2\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.idSprite[4], nullptr);
                     EXPECT_EQ(w.id[4].group, EFF_FREE);
                     EXPECT_EQ(w.id[4].moveActive, 0);
                     EXPECT_EQ(w.id[4].trail[0].sprite, nullptr);
                   }});
  c.push_back({.name = "link: X and Y hang on the parent; a parent MOVE drags only links with MOVE_LK 1",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 X 100 Y 100 ALPHA 255 SETEND}\n"
                      "LK_OBJ 0 GRP 5 ANIM 1 OBJ_NUM 0 X 20 Y 5 ALPHA 255 MOVE_LK 1 SETEND}\n"
                      "LK_OBJ 1 GRP 5 ANIM 1 OBJ_NUM 0 X -20 Y 0 ALPHA 255 SETEND}\n"
                      "ID_OBJ 0 MOVE 200,150,30,0\n"
                      "WAIT 4\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     const BlbrdSprite* p = w.idSprite[0];
                     EXPECT_EQ(w.lkSprite[0]->x, p->x + 20.0f);
                     EXPECT_EQ(w.lkSprite[0]->y, p->y + 5.0f);
                     EXPECT_GT(p->x, 100.0f);
                     EXPECT_EQ(w.lkSprite[1]->x, 80.0f);
                     EXPECT_EQ(w.lkSprite[1]->y, 100.0f);
                   }});
  // The link's follow switches are kept in a byte, any number but 0 on: MOVE_LK 256 or -256 would be
  // 0 and the link would not follow. A number past the byte now turns the switch on.
  c.push_back({.name = "a link follow switch past its byte is on",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 X 100 Y 100 ALPHA 255 SETEND}\n"
                      "LK_OBJ 0 GRP 5 ANIM 1 OBJ_NUM 0 X 20 Y 5 ALPHA 255 MOVE_LK 256 SETEND}\n"
                      "LK_OBJ 1 GRP 5 ANIM 1 OBJ_NUM 0 X -20 Y 0 ALPHA 255 MOVE_LK -256 FADE_LK 65536 SETEND}\n"
                      "ID_OBJ 0 MOVE 200,150,30,0\n"
                      "WAIT 4\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     const BlbrdSprite* p = w.idSprite[0];
                     EXPECT_GT(p->x, 100.0f);
                     EXPECT_EQ(w.lkSprite[0]->x, p->x + 20.0f);
                     EXPECT_EQ(w.lkSprite[0]->y, p->y + 5.0f);
                     EXPECT_EQ(w.lkSprite[1]->x, p->x - 20.0f);
                     EXPECT_NE(w.lk[1].followFade, 0);
                   }});
  c.push_back({.name = "link L_MOVE count 2 goes out and back, count 1 stops at its target",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 X 100 Y 100 ALPHA 255 SETEND}\n"
                      "LK_OBJ 0 GRP 5 ANIM 1 OBJ_NUM 0 ALPHA 255 L_MOVE 10,20,50,60,5,0,2\n"
                      "LK_OBJ 1 GRP 5 ANIM 1 OBJ_NUM 0 ALPHA 255 L_MOVE 10,20,50,60,5,0,1\n"
                      "LK_OBJ 2 GRP 5 ANIM 1 OBJ_NUM 0 ALPHA 255 L_MOVE 10,20,50,60,5,0,-1\n"
                      "WAIT 30\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.lkSprite[0]->x, 10.0f);
                     EXPECT_EQ(w.lkSprite[0]->y, 20.0f);
                     EXPECT_EQ(w.lk[0].moveActive, 0);
                     EXPECT_EQ(w.lk[0].moveLoopCounter, 2);
                     EXPECT_EQ(w.lkSprite[1]->x, 50.0f);
                     EXPECT_EQ(w.lk[1].moveActive, 0);
                     EXPECT_EQ(w.lk[2].moveActive, 1);
                   }});
  c.push_back({.name = "link ROLL turns only with ROLL_LK 1; the parent's L_ROLL swings a following link",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 X 100 Y 100 ALPHA 255 SETEND}\n"
                      "LK_OBJ 0 GRP 5 ANIM 1 OBJ_NUM 0 ALPHA 255 S_ROLL 0 ROLL 90,10\n"
                      "LK_OBJ 1 GRP 5 ANIM 1 OBJ_NUM 0 ALPHA 255 ROLL_LK 1 S_ROLL 0 ROLL 90,10\n"
                      "WAIT 15\n"
                      "LK_OBJ 2 GRP 5 ANIM 1 OBJ_NUM 0 X 50 Y 0 ALPHA 255 ROLL_LK 1 SETEND}\n"
                      "ID_OBJ 0 S_ROLL 0 L_ROLL 90,30,0\n"
                      "WAIT 10\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.lkSprite[0]->rotation, 0.0f);
                     EXPECT_EQ(w.lk[0].rollActive, 1);
                     EXPECT_EQ(w.lk[1].rollActive, 0);
                     // The following link keeps its distance from the parent while it swings round.
                     const f32 dx = w.lkSprite[2]->x - w.idSprite[0]->x, dy = w.lkSprite[2]->y - w.idSprite[0]->y;
                     EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 50.0f, 0.05f);
                     EXPECT_GT(std::fabs(dy), 1.0f);
                     EXPECT_EQ(w.lkSprite[2]->rotation, w.idSprite[0]->rotation);
                   }});
  c.push_back({.name = "link N_ROLL orbits once and RNROLL ends on the parent",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 X 200 Y 200 ALPHA 255 SETEND}\n"
                      "LK_OBJ 0 GRP 5 ANIM 1 OBJ_NUM 0 X 60 Y 0 ALPHA 255 N_ROLL -360,40\n"
                      "LK_OBJ 1 GRP 5 ANIM 1 OBJ_NUM 0 X 0 Y 80 ALPHA 255 RNROLL 720,30\n"
                      "WAIT 45\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.lk[0].orbitActive, 0);
                     EXPECT_NEAR(w.lkSprite[0]->x, 260.0f, 0.05f);
                     EXPECT_NEAR(w.lkSprite[0]->y, 200.0f, 0.05f);
                     EXPECT_EQ(w.lk[1].spiralActive, 0);
                     EXPECT_NEAR(w.lkSprite[1]->x, 200.0f, 0.05f);
                     EXPECT_NEAR(w.lkSprite[1]->y, 200.0f, 0.05f);
                   }});
  // An orbit's frame counter is 16 bits: a longer count is held to the 32767 frames it counts to (a
  // veil's phases at the top of 16 bits are checked in the paths test).
  c.push_back({.name = "N_ROLL and RNROLL over more than 32767 frames are held to 32767",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 X 200 Y 200 ALPHA 255 SETEND}\n"
                      "LK_OBJ 0 GRP 5 ANIM 1 OBJ_NUM 0 X 60 Y 0 ALPHA 255 N_ROLL 360,40000\n"
                      "LK_OBJ 1 GRP 5 ANIM 1 OBJ_NUM 0 X 0 Y 80 ALPHA 255 RNROLL 360,2147483647\n"
                      "WAIT 2\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.lk[0].orbitActive, 1);
                     EXPECT_EQ(w.lk[0].orbitFrames, 32767.0f);
                     EXPECT_EQ(w.lk[1].spiralActive, 1);
                     EXPECT_EQ(w.lk[1].orbitFrames, 32767.0f);
                   }});
  c.push_back({.name = "link trails: only the alphas fall off",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 X 200 Y 200 ALPHA 255 SETEND}\n"
                      "LK_OBJ 0 GRP 5 ANIM 1 OBJ_NUM 0 X 30 Y 0 RED 100 ALPHA 200 IM_NUM 4 SETEND}\n"
                      "FLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     const u8 want[4] = {200, 150, 100, 50};
                     for (int k = 0; k < 4; ++k) {
                       ASSERT_NE(w.lk[0].trail[k].sprite, nullptr);
                       EXPECT_EQ(w.lk[0].trail[k].sprite->fade[1].a, want[k]) << "trail " << k;
                       EXPECT_EQ(w.lk[0].trail[k].sprite->colour[1].r, 100) << "trail " << k;
                     }
                   }});
  c.push_back({.name = "text objects: WORD before SETEND, a fade reaches its target on the 31st pass, L_MOVE count 2",
               .src = "MES 0 SET{ X 10 Y 20 WORD あいう SETEND}\n"
                      "MES 0 FADE 255,200,100,255,30,0\n"
                      "MES 1 SET{ X 10 Y 60 WORD えお SETEND}\n"
                      "MES 1 L_MOVE 10,60,40,60,4,0,2\n"
                      "MES 2 IM_NUM 1\n"
                      "MES 2 SET{ X 10 Y 90 WORD か SHADOW 1 SETEND}\n"
                      "FREE_MES 2\n"
                      "WAIT 29\nFLAG_ON 96\nWAIT 0\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {96, 97},
               .check =
                   [](const EffectScriptWork& w) {
                     const EffMesObj& m = w.mes[0];
                     EXPECT_STREQ(m.text, "あいう"_sj);
                     EXPECT_NE(m.canvas, nullptr);
                     EXPECT_EQ(m.fadeActive, 0);
                     EXPECT_EQ(m.cA, 255);
                     EXPECT_EQ(m.cB, 100);
                     EXPECT_EQ(w.mes[1].moveActive, 0);
                     EXPECT_EQ(w.mes[1].x, 40.0f);
                     EXPECT_EQ(w.mes[1].moveRepeats, 2);
                     EXPECT_EQ(w.mes[2].canvas, nullptr);
                     EXPECT_EQ(w.mes[2].copy[0].canvas, nullptr);
                   }});
  c.push_back({.name = "character pictures: depth at once, shown when read, a move reaching its offset",
               .src = "CH_OBJ 0 SET{ NUM 1 POSE 0 RED 255 GREEN 255 BLUE 255 DEPTH 10 READ 4\n"
                      "CH_OBJ 0 DISP 0\n"
                      "CH_OBJ 0 MOVE 100,0,10\n"
                      "CH_OBJ 11 DISP 0\n"
                      "WAIT 40\nFLAG_ON 97\nWAIT 2\nCH_FREE 0\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(*H_GetDepthPtrCharDisp(0), 310.0f);
                     EXPECT_EQ(w.ch[0].state, 4);
                     EXPECT_EQ(w.ch[0].moveActive, 0);
                     EXPECT_EQ(H_GetPosPtrCharDisp(0)[0], 100.0f);
                     EXPECT_EQ(H_GetPosPtrCharDisp(0)[1], 0.0f);
                   }});
  c.push_back({.name = "a picture ZOOM over more than 32767 frames is held to 32767",
               .src = "CH_OBJ 0 ZOOM 20,20,40000\nWAIT 5\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork&) {
                     // From its scale (1 or less) to 20: a few thousandths on the way, not there.
                     EXPECT_LT(h_char_disp[0].scaleX, 2.0f);
                     // The zoom has no owner to end it: it goes here, before the cases after this one.
                     ProcessRecord* z = searchProcessName("H_ZoomCharDisp");
                     ASSERT_NE(z, nullptr);
                     killProcess(z);
                   }});
  // A fade of a picture slot takes the place of the one before it (a 1000-frame fade-in of slot 2 or
  // the shown slot 3's, with a short fade-out after it): the one before must not write on.
  c.push_back({.name = "a picture FADE ends the slot's fade before it",
               .src = "CH_OBJ 2 SET{ NUM 1 POSE 0 RED 255 GREEN 255 BLUE 255 READ 4\n"
                      "CH_OBJ 2 DISP 0\n"
                      "CH_OBJ 3 SET{ NUM 1 POSE 0 RED 255 GREEN 255 BLUE 255 READ 1000\n"
                      "CH_OBJ 3 DISP 0\n"
                      "WAIT 20\nCH_OBJ 2 FADE 0,1000\nWAIT 2\n"
                      "CH_OBJ 2 FADE 1,4\nCH_OBJ 3 FADE 1,4\n"
                      "WAIT 12\nFLAG_ON 97\nWAIT 2\nCH_FREE 2\nCH_FREE 3\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork&) {
                     for (int n : {2, 3}) EXPECT_EQ(h_char_disp[n].rgba[3], 0) << "slot " << n;
                     EXPECT_EQ(end_live("H_FadeCharDisp"), 0);
                   }});
  // A ZOOM of a picture slot takes the place of the slot's zoom before it, as an ID object's does.
  c.push_back({.name = "a picture ZOOM ends the slot's zoom before it",
               .src = "CH_OBJ 4 ZOOM 20,20,1000\nWAIT 2\nCH_OBJ 4 ZOOM 1,1,4\nWAIT 12\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork&) {
                     EXPECT_EQ(h_char_disp[4].scaleX, 1.0f);
                     EXPECT_EQ(h_char_disp[4].scaleY, 1.0f);
                     EXPECT_EQ(end_live("H_ZoomCharDisp"), 0);
                   }});
  // A text's frame counts, repeat counts and sound delay are kept in 16 bits, 65535 being the endless
  // repeat count: a longer one is held (a move over 65540 frames would take four, a repeat count of
  // 65536 none, one of 131071 go on for ever, a sound delayed by 65536 frames play at once).
  c.push_back({.name = "text frame and repeat counts past 16 bits are held, 65535 repeats stay endless",
               .src = "MES 5 SET{ X 10 Y 20 WORD あ SETEND}\nMES 5 L_MOVE 10,20,40,20,2,0,65536\n"
                      "MES 6 SET{ X 10 Y 40 WORD あ SETEND}\nMES 6 L_FADE 0,0,0,0,255,255,255,255,2,0,131071\n"
                      "MES 7 SET{ X 10 Y 60 WORD あ SETEND}\nMES 7 MOVE 300,60,65540,0\n"
                      "MES 8 SET{ X 10 Y 80 WORD あ SETEND}\nMES 8 SCALEXY 20,20,65537,0\n"
                      "MES 9 SET{ X 10 Y 100 WORD あ SETEND}\nMES 9 L_SCALEXY 10,10,20,20,2,0,65535\n"
                      "MES 10 SE_PLAY 1,65536\n"
                      "MES 11 SET{ X 10 Y 120 WORD あ SETEND}\nMES 11 L_FADE 0,0,0,0,255,255,255,255,2,0,-1\n"
                      "WAIT 20\nFLAG_ON 97\nWAIT 2\nALL_MES_KILL\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.mes[5].moveActive, 1);
                     EXPECT_GT(w.mes[5].moveRepeats, 2);
                     EXPECT_EQ(w.mes[6].fadeActive, 1);
                     EXPECT_EQ(w.mes[6].fadeRepeatCount, 65534);
                     EXPECT_EQ(w.mes[7].moveActive, 1);
                     EXPECT_LT(w.mes[7].readX, 11.0f);
                     EXPECT_EQ(w.mes[8].scaleActive, 1);
                     EXPECT_EQ(w.mes[9].scaleActive, 1);
                     EXPECT_EQ(w.mes[9].scaleRepeatCount, 65535);
                     EXPECT_EQ(w.mes[10].sePending, 1);
                     EXPECT_EQ(w.mes[11].fadeActive, 1);
                     EXPECT_EQ(w.mes[11].fadeRepeatCount, 65535);
                   }});
  // A text's colours are kept in bytes: ALPHA 256 would hide it, RED 300 be 44 and GREEN -10 246. A
  // colour past the byte is held to 0-255, in SET{ and in the fades.
  c.push_back({.name = "text colours past their byte are held to 0-255",
               .src = "MES 12 SET{ X 10 Y 20 RED 300 GREEN -10 BLUE 255 ALPHA 256 WORD あ SETEND}\n"
                      "MES 13 SET{ X 10 Y 40 WORD あ SETEND}\nMES 13 FADE 256,-1,0,511,2,0\n"
                      "MES 14 SET{ X 10 Y 60 WORD あ SETEND}\nMES 14 L_FADE 300,-5,0,256,256,0,0,300,2,0,-1\n"
                      "WAIT 10\nFLAG_ON 97\nWAIT 2\nALL_MES_KILL\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     for (int n = 12; n <= 14; ++n) {
                       const EffMesObj& m = w.mes[n];
                       EXPECT_EQ(m.cR, 255) << "text " << n;
                       EXPECT_EQ(m.cG, 0) << "text " << n;
                       EXPECT_EQ(m.cA, 255) << "text " << n;
                     }
                     EXPECT_EQ(w.mes[12].cB, 255);
                     for (int n = 13; n <= 14; ++n) {
                       EXPECT_EQ(w.mes[n].tR, 255) << "text " << n;
                       EXPECT_EQ(w.mes[n].tG, 0) << "text " << n;
                       EXPECT_EQ(w.mes[n].tA, 255) << "text " << n;
                     }
                   }});
  // A text's easings are kept in a byte (0 to 2 ease, any other holds the start until the end): 257 or
  // -255 would ease as 1 and 256 as 0. One past the byte is no easing, as 3 is. Each pair of texts
  // runs one channel with such an easing and with 3.
  c.push_back({.name = "text easings past their byte are no easing",
               .src = "MES 20 SET{ X 10 Y 20 WORD あ SETEND}\nMES 20 FADE 0,0,0,255,20,257\n"
                      "MES 21 SET{ X 10 Y 20 WORD あ SETEND}\nMES 21 FADE 0,0,0,255,20,3\n"
                      "MES 22 SET{ X 10 Y 20 WORD あ SETEND}\nMES 22 SCALEXY 30,30,20,256\n"
                      "MES 23 SET{ X 10 Y 20 WORD あ SETEND}\nMES 23 SCALEXY 30,30,20,3\n"
                      "MES 24 SET{ X 10 Y 20 WORD あ SETEND}\nMES 24 MOVE 300,200,20,-255\n"
                      "MES 25 SET{ X 10 Y 20 WORD あ SETEND}\nMES 25 MOVE 300,200,20,3\n"
                      "MES 26 SET{ X 10 Y 20 WORD あ SETEND}\nMES 26 L_MOVE 10,20,300,200,20,257,1\n"
                      "MES 27 SET{ X 10 Y 20 WORD あ SETEND}\nMES 27 L_MOVE 10,20,300,200,20,3,1\n"
                      "MES 28 SET{ X 10 Y 20 WORD あ SETEND}\nMES 28 L_FADE 0,0,0,0,255,255,255,255,20,65537,1\n"
                      "MES 29 SET{ X 10 Y 20 WORD あ SETEND}\nMES 29 L_FADE 0,0,0,0,255,255,255,255,20,3,1\n"
                      "MES 30 SET{ X 10 Y 20 WORD あ SETEND}\nMES 30 L_SCALEXY 10,10,30,30,20,258,1\n"
                      "MES 31 SET{ X 10 Y 20 WORD あ SETEND}\nMES 31 L_SCALEXY 10,10,30,30,20,3,1\n"
                      "MES 32 SET{ X 10 Y 20 WORD あ SETEND}\nMES 32 D_MOVE 300,200,20,256\n"
                      "MES 33 SET{ X 10 Y 20 WORD あ SETEND}\nMES 33 D_MOVE 300,200,20,3\n"
                      "WAIT 5\nFLAG_ON 97\nWAIT 2\nALL_MES_KILL\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     for (int n = 20; n < 34; n += 2) {
                       const ChrFntCanvas* a = S_CHRFNT_Work(w.mes[n].canvas);
                       const ChrFntCanvas* b = S_CHRFNT_Work(w.mes[n + 1].canvas);
                       ASSERT_NE(a, nullptr) << "text " << n;
                       ASSERT_NE(b, nullptr) << "text " << n;
                       EXPECT_EQ(a->colour, b->colour) << "text " << n;
                       EXPECT_EQ(a->x, b->x) << "text " << n;
                       EXPECT_EQ(a->y, b->y) << "text " << n;
                       EXPECT_EQ(a->sx, b->sx) << "text " << n;
                       EXPECT_EQ(a->sy, b->sy) << "text " << n;
                     }
                   }});
  // A text's style (vertical for any number but 0), depth and shadow (on for 1 alone) are kept in
  // bytes: STYLE 256 would be horizontal, DEPTH 300 be 44 and -10 246, SHADOW 257 or -255 turn the
  // shadow on. A style past the byte is vertical, a depth is held to 0-255, and a shadow past the byte
  // is off. The shadow's shift is the depth + 1, held to its byte: at depth 255 it wrapped to 0, and
  // SHADOW 1 showed no shadow.
  c.push_back({.name = "text style, depth and shadow past their byte keep their meaning",
               .src = "MES 40 SET{ X 10 Y 20 STYLE 256 WORD あ SETEND}\n"
                      "MES 41 SET{ X 10 Y 20 DEPTH 300 WORD あ SETEND}\n"
                      "MES 42 SET{ X 10 Y 20 DEPTH -10 WORD あ SETEND}\n"
                      "MES 43 SET{ X 10 Y 20 SHADOW 257 WORD あ SETEND}\n"
                      "MES 44 SET{ X 10 Y 20 SHADOW -255 WORD あ SETEND}\n"
                      "MES 45 SET{ X 10 Y 20 DEPTH 7 SHADOW 1 WORD あ SETEND}\n"
                      "MES 46 SET{ X 10 Y 20 DEPTH 255 SHADOW 1 WORD あ SETEND}\n"
                      "MES 47 SET{ X 10 Y 20 DEPTH 300 SHADOW 1 WORD あ SETEND}\n"
                      "MES 48 SET{ X 10 Y 20 DEPTH 254 SHADOW 1 WORD あ SETEND}\n"
                      "WAIT 2\nFLAG_ON 97\nWAIT 2\nALL_MES_KILL\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     const ChrFntCanvas* c[9];
                     for (int n = 0; n < 9; ++n) {
                       c[n] = S_CHRFNT_Work(w.mes[40 + n].canvas);
                       ASSERT_NE(c[n], nullptr) << "text " << 40 + n;
                     }
                     EXPECT_NE(c[0]->vertical, 0);
                     EXPECT_EQ(c[1]->depth, 255.0f);
                     EXPECT_EQ(c[2]->depth, 0.0f);
                     EXPECT_EQ(c[3]->shadow, 0);
                     EXPECT_EQ(c[4]->shadow, 0);
                     EXPECT_EQ(c[5]->shadow, 8);
                     for (int n = 6; n < 9; ++n) EXPECT_EQ(c[n]->shadow, 255) << "text " << 40 + n;
                   }});
  // A picture's show and move frames are kept in 16 bits: READ over 65540 frames would fade in over
  // four, a MOVE over 65546 frames take ten.
  c.push_back({.name = "picture show and move frames past 16 bits are held",
               .src = "CH_OBJ 5 SET{ NUM 1 POSE 0 RED 255 GREEN 255 BLUE 255 READ 65540\n"
                      "CH_OBJ 5 DISP 0\nCH_OBJ 5 MOVE 100,0,65546\n"
                      "WAIT 20\nFLAG_ON 97\nWAIT 2\nCH_FREE 5\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.ch[5].state, 4);
                     EXPECT_LT(h_char_disp[5].rgba[3], 5);
                     EXPECT_EQ(w.ch[5].moveActive, 1);
                     EXPECT_LT(H_GetPosPtrCharDisp(5)[0], 1.0f);
                     end_live("H_FadeCharDisp");
                   }});
  // CH_FREE gives the slot up with what its statements started on it: a shake or zoom left running
  // would go on moving and scaling the next picture read into the slot, a fade waiting for a picture
  // show the next one read without a DISP.
  c.push_back({.name = "CH_FREE ends the slot's shake, zoom and fade",
               .src = "CH_OBJ 6 SET{ NUM 1 POSE 0 RED 255 GREEN 255 BLUE 255 READ 4\nCH_OBJ 6 DISP 0\n"
                      "CH_OBJ 6 SHAKE 10,10\nCH_OBJ 6 ZOOM 20,20,1000\nCH_OBJ 7 FADE 0,10\nWAIT 10\n"
                      "CH_FREE 6\nCH_FREE 7\nWAIT 2\n"
                      "CH_OBJ 6 SET{ NUM 1 POSE 0 RED 255 GREEN 255 BLUE 255 READ 4\nCH_OBJ 6 DISP 0\n"
                      "CH_OBJ 7 SET{ NUM 1 POSE 0 RED 255 GREEN 255 BLUE 255 READ 4\n"
                      "WAIT 20\nFLAG_ON 97\nWAIT 2\nCH_FREE 6\nCH_FREE 7\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.ch[6].state, 4);
                     EXPECT_EQ(w.ch[6].shake, 0);
                     EXPECT_EQ(h_char_disp[6].scaleX, 1.0f);
                     EXPECT_EQ(H_GetPosPtrCharDisp(6)[0], 0.0f);
                     EXPECT_EQ(H_GetPosPtrCharDisp(6)[1], 0.0f);
                     EXPECT_EQ(h_char_disp[7].state, 3) << "read, not shown";
                     int left = 0;
                     for (const char* name : {"H_ShakeCharDisp", "H_ZoomCharDisp", "H_FadeCharDisp"})
                       left += end_live(name);
                     EXPECT_EQ(left, 0);
                   }});
  // A picture's depth is a number as any, as an ID object's is: in 16 bits 65546 would be 10 and 40000
  // a depth in front of everything.
  c.push_back({.name = "picture DEPTH past 16 bits is taken whole",
               .src = "CH_OBJ 8 SET{ DEPTH 65546 SETEND}\nCH_OBJ 9 SET{ DEPTH 40000 SETEND}\n"
                      "CH_OBJ 10 SET{ DEPTH -20 SETEND}\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork&) {
                     EXPECT_EQ(*H_GetDepthPtrCharDisp(8), 65846.0f);
                     EXPECT_EQ(*H_GetDepthPtrCharDisp(9), 40300.0f);
                     EXPECT_EQ(*H_GetDepthPtrCharDisp(10), 280.0f);
                   }});
  // A picture's colours are kept in bytes: RED 300 would be 44 and GREEN -10 246. A colour past the
  // byte is held to 0-255.
  c.push_back({.name = "picture colours past their byte are held to 0-255",
               .src = "CH_OBJ 10 SET{ RED 300 GREEN -10 BLUE 256 SETEND}\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.ch[10].r, 255);
                     EXPECT_EQ(w.ch[10].g, 0);
                     EXPECT_EQ(w.ch[10].b, 255);
                   }});
  // A picture's character and pose are kept in bytes: NUM 257 would read character 1 and POSE 257 pose
  // 1. Such a number is refused and leaves no character (or pose) chosen, so that READ reads nothing,
  // not the picture chosen before (slot 3) nor another, until a NUM (or POSE) that fits is given.
  c.push_back({.name = "picture NUM and POSE past their byte are refused and READ reads nothing",
               .src = "CH_OBJ 1 SET{ NUM 257 POSE 0 RED 255 GREEN 255 BLUE 255 READ 4\nCH_OBJ 1 DISP 0\n"
                      "CH_OBJ 2 SET{ NUM 1 POSE 257 RED 255 GREEN 255 BLUE 255 READ 4\n"
                      "CH_OBJ 3 SET{ NUM 1 POSE 0 READ 4\nWAIT 2\nCH_FREE 3\nCH_OBJ 3 SET{ NUM 258 READ 4\n"
                      "CH_OBJ 4 SET{ NUM -255 POSE -1 NUM 2 POSE 1 READ 4\n"
                      "WAIT 10\nFLAG_ON 97\nWAIT 2\nCH_FREE 1\nCH_FREE 2\nCH_FREE 3\nCH_FREE 4\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     for (int n : {1, 2, 3}) EXPECT_EQ(h_char_disp[n].state, 0) << "slot " << n;
                     EXPECT_NE(w.ch[1].state, 4);
                     EXPECT_NE(h_char_disp[4].state, 0);
                     EXPECT_EQ(h_char_disp[4].character, 2);
                     EXPECT_EQ(h_char_disp[4].pose, 1);
                   }});
  // A picture's display value (its blur mode, 1 to 3) is kept in a byte: DISP 257 or -255 would blur
  // as 1 where a shown picture fades out with it. One past the byte is kept as 255, no blur.
  c.push_back({.name = "a picture DISP past its byte is no blur",
               .src = "CH_OBJ 5 SET{ NUM 1 POSE 0 RED 255 GREEN 255 BLUE 255 READ 1\nCH_OBJ 5 DISP 257\n"
                      "CH_OBJ 6 SET{ NUM 1 POSE 0 RED 255 GREEN 255 BLUE 255 READ 1\nCH_OBJ 6 DISP -255\n"
                      "CH_OBJ 7 SET{ NUM 1 POSE 0 RED 255 GREEN 255 BLUE 255 READ 1\nCH_OBJ 7 DISP 255\n"
                      "WAIT 10\nCH_OBJ 5 FADE 1,100\nCH_OBJ 6 FADE 1,100\nCH_OBJ 7 FADE 1,100\n"
                      "WAIT 2\nFLAG_ON 97\nWAIT 2\nCH_FREE 5\nCH_FREE 6\nCH_FREE 7\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork&) {
                     EXPECT_EQ(h_char_disp[7].blurMode, 255);
                     for (int n : {5, 6}) EXPECT_EQ(h_char_disp[n].blurMode, 255) << "slot " << n;
                   }});
  c.push_back({.name = "M_READ has no work and the script goes on",
               .on = {70},
               .rawQze = bytes("M_READ3FLAG_ON70END"),
               .rawEsf = index_of({})});
  c.push_back({.name = "a false IF without its closing brace runs to the text's end and stops there",
               .off = {71},
               .rawQze = bytes("IF(F5,ON),FLAG_ON71"),
               .rawEsf = index_of({})});
  c.push_back({.name = "R_JUMP# with more labels than five is not taken",
               .on = {72},
               .off = {73},
               .rawQze = bytes("R_JUMP#A,#A,#A,#A,#A,6FLAG_ON72END:A,FLAG_ON73END"),
               .rawEsf = index_of({"A"})});
  // The label count is a number as any: 257 or -255 is no count of 1 to 5 (in 8 bits both are 1).
  c.push_back({.name = "R_JUMP# with a label count past 8 bits is not taken",
               .on = {74},
               .off = {75},
               .rawQze = bytes("R_JUMP#A,#A,#A,#A,#A,257R_JUMP#A,#A,#A,#A,#A,-255FLAG_ON74END:A,FLAG_ON75END"),
               .rawEsf = index_of({"A"})});
  c.push_back({.name = "a WORD text is cut at 14 characters",
               .on = {97},
               .rawQze = bytes(("MES0SET{X10Y10WORD" + std::string("あいうえおかきくけこさしすせそたち"_sj.c_str()) +
                                "SETEND}FLAG_ON97WAIT2END")
                                   .c_str()),
               .rawEsf = index_of({})});
  c.back().check = [](const EffectScriptWork& w) {
    EXPECT_EQ(std::strlen(w.mes[0].text), 28u);
    EXPECT_EQ(std::string(w.mes[0].text), std::string("あいうえおかきくけこさしすせ"_sj.c_str()));
  };
  c.push_back({.name = "a veil no longer stepped goes: FADESET while a veil runs",
               .src = "SRNFADE 10,100,10\nWAIT 5\nFADESET 255,0,0,10\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.veil.proc, nullptr);
                     EXPECT_EQ(w.veil.state, 0);
                   }});
  // The flash and veil colours are kept in bytes: a red of 300 would be 44 and a green of -10 246.
  // A colour past the byte is held to 0-255.
  c.push_back({.name = "flash and veil colours past their byte are held to 0-255",
               .src = "FLASH 300,-10,256,2,2,2\nFADESET 300,-10,256,10\nWAIT 12\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.flash.r, 255);
                     EXPECT_EQ(w.flash.g, 0);
                     EXPECT_EQ(w.flash.b, 255);
                     EXPECT_EQ(w.veil.r, 255);
                     EXPECT_EQ(w.veil.g, 0);
                     EXPECT_EQ(w.veil.b, 255);
                   }});
  c.push_back({.name = "loop fades and scales: L_FADE turns back, NRL_FADE begins again, endless ones go on",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 ALPHA 255 L_FADE 0,0,0,0,255,255,255,200,4,0,2\n"
                      "ID_OBJ 1 GRP 5 ANIM 0 ALPHA 255 NRL_FADE 0,0,0,0,255,255,255,200,4,0,2\n"
                      "ID_OBJ 2 GRP 5 ANIM 0 ALPHA 255 L_SCALEXY 10,10,20,30,4,0,2\n"
                      "LK_OBJ 0 GRP 5 ANIM 0 OBJ_NUM 0 ALPHA 255 L_FADE 0,0,0,0,255,255,255,200,4,0,-1\n"
                      "WAIT 20\nFLAG_ON 97\nWAIT 2\nEND\n",
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.id[0].fadeActive, 0);
                     EXPECT_EQ(w.idSprite[0]->fade[2].a, 0);
                     EXPECT_EQ(w.idSprite[0]->colour[2].r, 0);
                     EXPECT_EQ(w.id[1].fadeActive, 0);
                     EXPECT_EQ(w.idSprite[1]->fade[1].a, 150);
                     EXPECT_EQ(w.idSprite[1]->colour[1].g, 191);
                     EXPECT_EQ(w.id[2].scaleActive, 0);
                     EXPECT_EQ(w.idSprite[2]->scaleX, 1.0f);
                     EXPECT_EQ(w.idSprite[2]->scaleY, 1.0f);
                     EXPECT_EQ(w.lk[0].fadeActive, 1);
                   }});
  // One row of each object kind's sub-commands that the rows above leave out, each left where it can
  // be seen at the checkpoint.
  c.push_back({.name = "ID object random, restarting and depth loops, followers, scale, sounds and music",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 X 10 Y 20 ALPHA 255 BLUE 7 SET{ SCALEXY 20,30,4,0\n"
                      "ID_OBJ 1 GRP 5 ANIM 0 ALPHA 255 RL_MOVE 10,5,20,5,100,5,120,5,40,0,-1\n"
                      "ID_OBJ 2 GRP 5 ANIM 0 ALPHA 255 NRL_MOVE 0,0,100,0,30,0,-1\n"
                      "ID_OBJ 3 GRP 5 ANIM 0 ALPHA 255 L_DEPTH 10,20,30,0,-1\n"
                      "ID_OBJ 4 GRP 5 ANIM 0 ALPHA 255 SAME 0,5,6\n"
                      "ID_OBJ 5 GRP 5 ANIM 0 ALPHA 255 CHLK 3,7,8\n"
                      "ID_OBJ 6 GRP 5 ANIM 0 ALPHA 255 SE_PLAY 12,300\n"
                      "ID_OBJ 7 GRP 5 ANIM 0 ALPHA 255 SE_STOP 13\n"
                      "ID_OBJ 8 GRP 5 ANIM 0 ALPHA 255 NRL_SCALEXY 10,10,20,20,30,0,-1\n"
                      "ID_OBJ 0 BGM_STOP\nID_OBJ 0 BGM_PLAY 40\n"
                      "WAIT 5\nFLAG_ON 97\nWAIT 2\nEND\n",
               .limit = 60,
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     for (int n = 0; n < 9; ++n) ASSERT_NE(w.idSprite[n], nullptr) << "object " << n;
                     EXPECT_EQ(w.idSprite[0]->colour[3].b, 7);
                     EXPECT_EQ(w.idSprite[0]->scaleX, 2.0f);
                     EXPECT_EQ(w.idSprite[0]->scaleY, 3.0f);
                     EXPECT_EQ(w.id[1].random, 1);
                     EXPECT_GE(w.idSprite[1]->x, 10.0f);
                     EXPECT_LE(w.idSprite[1]->x, 105.0f);
                     EXPECT_EQ(w.id[2].restart, 1);
                     EXPECT_GT(w.idSprite[2]->x, 0.0f);
                     EXPECT_LT(w.idSprite[2]->x, 100.0f);
                     EXPECT_EQ(w.id[3].depthActive, 1);
                     EXPECT_GT(w.idSprite[3]->depth, 10.0f);
                     EXPECT_LT(w.idSprite[3]->depth, 20.0f);
                     EXPECT_EQ(w.idSprite[4]->x, 15.0f);
                     EXPECT_EQ(w.idSprite[4]->y, 26.0f);
                     const f32* slot = H_GetPosPtrCharDisp(3);
                     ASSERT_NE(slot, nullptr);
                     EXPECT_EQ(w.idSprite[5]->x, slot[0] + 7.0f);
                     EXPECT_EQ(w.idSprite[5]->y, slot[1] + 8.0f);
                     EXPECT_EQ(w.id[6].sePending, 1);
                     EXPECT_EQ(w.id[6].seNumber, 12);
                     EXPECT_EQ(w.id[7].seNumber, 13);
                     EXPECT_EQ(w.id[7].seStop, 0);
                     EXPECT_EQ(w.id[8].scaleRestart, 1);
                     EXPECT_GT(w.idSprite[8]->scaleX, 1.0f);
                     EXPECT_LT(w.idSprite[8]->scaleX, 2.0f);
                     EXPECT_EQ(w.bgmNumber, 40);
                   }});
  c.push_back({.name = "link scales, colours, spirals, turns, random moves, loop fades and scales, sounds",
               .src = std::string(kObject) +
                      "ID_OBJ 0 GRP 5 ANIM 0 X 100 Y 100 ALPHA 255\n"
                      "LK_OBJ 0 GRP 5 ANIM 0 OBJ_NUM 0 X 10 Y 0 ALPHA 255 GREEN 9 BLUE 8 SCALE_X 15 SCALE_Y 25 "
                      "SET{ SE_PLAY 3,300\n"
                      "LK_OBJ 1 GRP 5 ANIM 0 OBJ_NUM 0 ALPHA 255 SCALE_LK 256 SE_STOP 4\n"
                      "LK_OBJ 2 GRP 5 ANIM 0 OBJ_NUM 0 X 30 Y 0 ALPHA 255 NRNROLL 90,20,0,-1\n"
                      "LK_OBJ 3 GRP 5 ANIM 0 OBJ_NUM 0 ALPHA 255 RL_MOVE 10,5,20,5,100,5,120,5,40,0,-1\n"
                      "LK_OBJ 4 GRP 5 ANIM 0 OBJ_NUM 0 ALPHA 255 NRL_FADE 0,0,0,255,0,0,0,0,30,0,-1\n"
                      "LK_OBJ 5 GRP 5 ANIM 0 OBJ_NUM 0 ALPHA 255 L_SCALEXY 10,10,20,20,30,0,-1\n"
                      "LK_OBJ 6 GRP 5 ANIM 0 OBJ_NUM 0 ALPHA 255 NRL_SCALEXY 10,10,20,20,30,0,-1\n"
                      "LK_OBJ 7 GRP 5 ANIM 0 OBJ_NUM 0 X 40 Y 0 ALPHA 255 T_ROLL 30\n"
                      "LK_OBJ 8 GRP 5 ANIM 0 OBJ_NUM 0 ALPHA 255 SCALEXY 30,30,4,0\n"
                      "WAIT 5\nFLAG_ON 97\nWAIT 2\nEND\n",
               .limit = 60,
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     for (int n = 0; n < 9; ++n) ASSERT_NE(w.lkSprite[n], nullptr) << "link " << n;
                     EXPECT_EQ(w.lkSprite[0]->x, 110.0f);
                     EXPECT_EQ(w.lkSprite[0]->colour[2].g, 9);
                     EXPECT_EQ(w.lkSprite[0]->colour[2].b, 8);
                     EXPECT_EQ(w.lkSprite[0]->scaleX, 1.5f);
                     EXPECT_EQ(w.lkSprite[0]->scaleY, 2.5f);
                     EXPECT_EQ(w.lk[0].sePending, 1);
                     EXPECT_EQ(w.lk[0].seNumber, 3);
                     EXPECT_EQ(w.lk[1].followScale, 1);
                     EXPECT_EQ(w.lk[1].seNumber, 4);
                     EXPECT_EQ(w.lk[1].seStop, 0);
                     EXPECT_EQ(w.lk[2].spiralActive, 1);
                     EXPECT_EQ(w.lk[2].spiralLoopCount, -1);
                     EXPECT_NE(w.lkSprite[2]->x, 130.0f);
                     EXPECT_EQ(w.lk[3].random, 1);
                     EXPECT_GE(w.lkSprite[3]->x, 10.0f);
                     EXPECT_LE(w.lkSprite[3]->x, 105.0f);
                     EXPECT_EQ(w.lk[4].fadeRestart, 1);
                     EXPECT_LT(w.lkSprite[4]->fade[0].a, 255);
                     EXPECT_EQ(w.lk[5].scaleActive, 1);
                     EXPECT_EQ(w.lk[5].scaleRestart, 0);
                     EXPECT_EQ(w.lk[6].scaleRestart, 1);
                     EXPECT_GT(w.lkSprite[6]->scaleX, 1.0f);
                     EXPECT_NE(w.lk[7].spriteProc, nullptr);
                     EXPECT_EQ(w.lkSprite[8]->scaleX, 3.0f);
                   }});
  c.push_back({.name = "text IMAGE, COPY, SE_STOP and music, and a picture slot's RASTER",
               .src = "MES 20 SET{ X 10 Y 20 RED 10 WORD あ SETEND}\nMES 20 IMAGE 3\nMES 21 COPY 20\n"
                      "MES 22 SE_STOP 5\nMES 23 BGM_PLAY 41\nMES 23 BGM_STOP\nCH_OBJ 1 RASTER 2,3,4\n"
                      "WAIT 3\nFLAG_ON 97\nWAIT 2\nALL_MES_KILL\nEND\n",
               .limit = 60,
               .on = {97},
               .check =
                   [](const EffectScriptWork& w) {
                     EXPECT_EQ(w.mes[20].image, 3);
                     EXPECT_EQ(w.mes[20].trailOn, 1);
                     EXPECT_EQ(w.mes[21].x, 10.0f);
                     EXPECT_EQ(w.mes[21].y, 20.0f);
                     EXPECT_EQ(w.mes[21].cR, 10);
                     EXPECT_STREQ(w.mes[21].text, w.mes[20].text);
                     EXPECT_NE(w.mes[21].canvas, nullptr);
                     EXPECT_EQ(w.mes[22].seNumber, 5u);
                     EXPECT_EQ(h_char_disp[1].waveMode, 2);
                     EXPECT_EQ(h_char_disp[1].waveAmp, 3.0f);
                   }});
  return c;
}

class ConformanceTest : public ScriptGameTest {
 protected:
  void AddScripts(ScriptDisc& d) override {
    table_ = cases();
    for (size_t i = 0; i < table_.size(); ++i) {
      const Case& k = table_[i];
      if (!k.rawQze.empty()) {
        d.AddRaw(s32(i + 1), k.rawQze, k.rawEsf);
      } else {
        std::string why;
        EXPECT_TRUE(d.Add(s32(i + 1), k.src, &why)) << k.name << ": " << why;
      }
    }
  }
  std::vector<Case> table_;
};

TEST_F(ConformanceTest, ScriptsThroughTheTestProcess) {
  ProcessRecord* test = start_Y_AdvEffectTestProc();
  ASSERT_NE(test, nullptr);
  Step(0);
  const bool cap = !std::getenv("SCRIPT_NOCAPTURE");
  if (cap) testing::internal::CaptureStderr();
  for (size_t i = 0; i < table_.size(); ++i) {
    const Case& k = table_[i];
    SCOPED_TRACE(k.name);
    for (int f = 10; f < 100; ++f) ClrGameFlag(u16(f), "test", 0);
    Tap(PAD_RIGHT);
    EffSrand(k.seed);
    Tap(PAD_CIRCLE);
    // The script is read and started.
    ASSERT_TRUE(Until([] { return Work() && Work()->procState >= 4; }, 120));
    int setFrom = -1, setTo = -1;
    bool checked = false;
    if (!cap) std::fprintf(stderr, "case %zu: %s\n", i + 1, k.name);
    for (int f = 0; f < k.limit && Work(); ++f) {
      u16 b = 0;
      for (auto [at, buttons] : k.presses)
        if (at == f) b = buttons;
      Step(b);
      if (!cap && Work())
        std::fprintf(stderr, "  f%d num %d st %d kw %d stmt %ld armed %d code %d pressed %04x\n", f, Work()->number,
                     Work()->state, Work()->keyword, Work()->textBase ? long(Work()->stmtStart - Work()->textBase) : -1L,
                     Work()->keyArmed, Work()->keyCode, padinfo[0].pressed);
      if (k.gapFrom >= 0 && setFrom < 0 && ChkGameFlag(u16(k.gapFrom), "test", 0)) setFrom = f;
      if (k.gapTo >= 0 && setTo < 0 && ChkGameFlag(u16(k.gapTo), "test", 0)) setTo = f;
      if (k.check && !checked && ChkGameFlag(97, "test", 0) && Work()) {
        checked = true;
        k.check(*Work());
      }
    }
    // A script still running at its limit is ended as the developer would end it.
    if (ProcessRecord* p = searchProcessName("adv effect proc")) killProcess(p);
    for (int f = 0; f < 4; ++f) Step(0);
    for (int f : k.on) EXPECT_TRUE(ChkGameFlag(u16(f), "test", 0)) << "flag " << f;
    for (int f : k.off) EXPECT_FALSE(ChkGameFlag(u16(f), "test", 0)) << "flag " << f;
    if (k.gapFrom >= 0) {
      EXPECT_EQ(setTo - setFrom, k.gap);
    }
    if (k.check) {
      EXPECT_TRUE(checked) << "the checkpoint was not reached";
    }
    EXPECT_EQ(searchProcessName("adv effect proc"), nullptr);
  }
  if (!cap) return;
  const std::string err = testing::internal::GetCapturedStderr();
  auto number = [&](const char* prefix) {
    for (size_t i = 0; i < table_.size(); ++i)
      if (std::string(table_[i].name).rfind(prefix, 0) == 0) return int(i + 1);
    return 0;
  };
  char want[160];
  std::snprintf(want, sizeof want, "vost: script: eff%04d: jump to \"NOWHERE\", which is not in the label index",
                number("a jump to a label that is in neither"));
  EXPECT_NE(err.find(want), std::string::npos) << err;
  EXPECT_NE(err.find("statements without a wait in one frame"), std::string::npos);
  std::snprintf(want, sizeof want, "adv/eff%04d.ESF holds fewer than its 3 labels", number("a script refused"));
  EXPECT_NE(err.find(want), std::string::npos);
  std::snprintf(want, sizeof want, "vost: script: eff%04d: ID_OBJ GRP 65541 is not a group of 0 to 65534",
                number("an object GRP past"));
  EXPECT_NE(err.find(want), std::string::npos) << err;
  std::snprintf(want, sizeof want, "vost: script: eff%04d: ID_OBJ SMOVE on axis 257", number("wave amplitudes past"));
  EXPECT_NE(err.find(want), std::string::npos) << err;
  std::snprintf(want, sizeof want, "vost: script: eff%04d: CH_OBJ NUM 257 is not a character of 0 to 255",
                number("picture NUM and POSE past"));
  EXPECT_NE(err.find(want), std::string::npos) << err;
  std::snprintf(want, sizeof want, "vost: script: eff%04d: CH_OBJ POSE 257 is not a pose of 0 to 255",
                number("picture NUM and POSE past"));
  EXPECT_NE(err.find(want), std::string::npos) << err;
  std::snprintf(want, sizeof want, "vost: script: eff%04d: CH_OBJ 3 READ with no character or pose chosen",
                number("picture NUM and POSE past"));
  EXPECT_NE(err.find(want), std::string::npos) << err;
  killProcess(test);
  Step(0);
  Step(0);
}

// Every group reference the scripts took is given back once they are torn down.
TEST_F(ConformanceTest, GroupReferencesReturnAfterTheTable) {
  const u16 before = h_blbrd_file[5].ref;
  ProcessRecord* test = start_Y_AdvEffectTestProc();
  Step(0);
  for (size_t i = 0; i < table_.size(); ++i)
    if (std::string(table_[i].name).rfind("ID object MOVE", 0) == 0) {
      for (size_t t = 0; t <= i; ++t) Tap(PAD_RIGHT);
      break;
    }
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(Until([] { return Work() && Work()->procState >= 4; }, 120));
  ASSERT_TRUE(Until([] { return Work() == nullptr; }, 200));
  Step(0);
  EXPECT_EQ(h_blbrd_file[5].ref, before);
  killProcess(test);
  Step(0);
}

// A script killed by its owner without the forced end ("escstop" does so) still gives back its
// sprites, texts, group references and files.
TEST_F(ConformanceTest, AKilledScriptGivesEverythingBack) {
  const u16 before = h_blbrd_file[5].ref;
  auto canvases = [] {
    int n = 0;
    for (ProcessRecord* p = runninglistf; p; p = p->next) n += std::string(p->name) == "Char Font Canvas";
    return n;
  };
  const int texts = canvases();
  ProcessRecord* p = start_Y_AdvEffectScriptProc(nullptr, 1);
  Y_ScriptReadCommand(p);
  ASSERT_TRUE(Until([&] { return Y_ReScriptReadStat(p) == 2; }, 120));
  auto* w = static_cast<EffectScriptWork*>(p->data);
  u32 size = 0;
  ASSERT_NE(H_NameToPtrCDvd("adv/eff0001.QZE", &size), nullptr);
  Y_ScriptStartCommand(p);
  // Replace the text with one that makes objects and a text, and stays.
  static const char kStay[] = "B_GRP_READ5ID_OBJ0GRP5ANIM0ALPHA255IM_NUM3SETEND}MES0SET{X10Y10WORD\x82\xa0SETEND}WAIT900END";
  w->textBase = w->stmtStart = kStay;
  w->textSize = u32(sizeof kStay - 1);
  for (int i = 0; i < 20; ++i) Step(0);
  EXPECT_NE(w->idSprite[0], nullptr);
  EXPECT_GT(canvases(), texts);
  EXPECT_GT(h_blbrd_file[5].ref, before);
  killProcess(p);
  for (int i = 0; i < 3; ++i) Step(0);
  EXPECT_EQ(canvases(), texts);
  EXPECT_EQ(h_blbrd_file[5].ref, before);
  EXPECT_EQ(H_NameToPtrCDvd("adv/eff0001.QZE", &size), nullptr);
  EXPECT_EQ(H_NameToPtrCDvd("adv/eff0001.ESF", &size), nullptr);
}

}  // namespace
