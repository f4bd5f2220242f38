#include "adventure/pending.h"

#include <cstdio>
#include <cstring>

#include "adventure/y_advcmdfunc.h"
#include "adventure/y_advscript.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "platform/notbuilt.h"

AdvChBgRecord* AdvChBg;

namespace {

template <typename T>
void make(T** p) {
  if (!*p) *p = static_cast<T*>(custom_calloc(1, sizeof(T), MEM_CATEGORY_GAME, "y_advpending.c", __LINE__));
}
template <typename T>
void drop(T** p) {
  custom_free(*p);
  *p = nullptr;
}

// The arguments that each command reads from the text after its word: a number, then for each key
// that follows at once another number. Analysed commands have already moved the argument cursor.
const char* const kArgKeys[ADV_COMMANDS] = {
    "",     "",     "",     "",     "",     "",     "",     "",     "",   "",       // 0-9
    "se",   "se",   "se",   "bk",   "bk",   "-",    "",     "-",    "-",  "-",      // 10-19
    "",     "",     "-",    "-",    "-",    "-",    "-",    "-",    "-",  "-",      // 20-29
    "",     "-",    "-",    "",     "",     "-",    "-",    "-",    "A",  "-",      // 30-39
    "A",    "",     "",     "-",    "n c",  "n",    "A",    "A",    "A",  "A",      // 40-49
    "A",    "A",    "A",    "A",    "",     "",     "",     "",     "-",  "-",      // 50-59
    "",     "y s",  "A",    "A",    "s",    "s",    "",     "p f",  "",   "t",      // 60-69
    "t",    "A",    "A",    "-",    "",     "",     "p",    "p f",  "-",  "-",      // 70-79
    "A",    "A",    "A",    "-",    "-",    "",     "A",    "",     "",   "t",      // 80-89
    "-",    "-",    "-",    "-",    "-",    "",     "",     "-",    "-",  "-",      // 90-99
    "-",    "-",    "A",    "-",    "-",                                             // 100-104
};

const char* skip_args(Y_ASWORK* w) {
  const char* keys = kArgKeys[w->cmdNumber];
  if (keys[0] == 'A') return w->argCursor ? w->argCursor : w->wordEnd;
  const char* p = w->wordEnd;
  if (keys[0] == '-') return p;
  const char* next = nullptr;
  StrGet10Int(p, &next);
  if (next) p = next;
  char k[8];
  for (const char* s = keys; *s;) {
    size_t n = std::strcspn(s, " ");
    std::snprintf(k, sizeof k, "%.*s", int(n), s);
    s += n;
    while (*s == ' ') ++s;
    if (std::strncmp(p, k, std::strlen(k)) != 0) break;
    p += std::strlen(k);
    StrGet10Int(p, &next);
    if (next) p = next;
  }
  return p;
}

// A command of a unit that is not built yet finishes at once, past its arguments.
void pending_command(Y_ASWORK* w, const char* name) {
  vostNotBuilt(name);
  Y_AdvCmdFinish(w, skip_args(w));
}

}  // namespace

void Y_ADV_CMDFUNC_EFFECTSTART(Y_ASWORK* w, s8) { pending_command(w, "Y_ADV_CMDFUNC_EFFECTSTART"); }
void Y_ADV_CMDFUNC_EFFECTEND(Y_ASWORK* w, s8) { pending_command(w, "Y_ADV_CMDFUNC_EFFECTEND"); }
void Y_ADV_CMDFUNC_BGFADEIN(Y_ASWORK* w, s8) { pending_command(w, "Y_ADV_CMDFUNC_BGFADEIN"); }
void Y_ADV_CMDFUNC_BGFADEOUT(Y_ASWORK* w, s8) { pending_command(w, "Y_ADV_CMDFUNC_BGFADEOUT"); }
void Y_ADV_CMDFUNC_BGEFFECT(Y_ASWORK* w, s8) { pending_command(w, "Y_ADV_CMDFUNC_BGEFFECT"); }
void Y_ADV_CMDFUNC_CHARAFADEIN(Y_ASWORK* w, s8) { pending_command(w, "Y_ADV_CMDFUNC_CHARAFADEIN"); }
void Y_ADV_CMDFUNC_CHARAFADEOUT(Y_ASWORK* w, s8) { pending_command(w, "Y_ADV_CMDFUNC_CHARAFADEOUT"); }
void Y_ADV_CMDFUNC_CHARAEFFECT(Y_ASWORK* w, s8) { pending_command(w, "Y_ADV_CMDFUNC_CHARAEFFECT"); }
void Y_ADV_CMDFUNC_QTVR(Y_ASWORK* w, s8) { pending_command(w, "Y_ADV_CMDFUNC_QTVR"); }
void Y_ADV_CMDFUNC_QTVR_VZ(Y_ASWORK* w, s8) { pending_command(w, "Y_ADV_CMDFUNC_QTVR_VZ"); }
void Y_ADV_CMDFUNC_QTVR_VG(Y_ASWORK* w, s8) { pending_command(w, "Y_ADV_CMDFUNC_QTVR_VG"); }
void Y_ADV_CMDFUNC_QTVR_VA(Y_ASWORK* w, s8) { pending_command(w, "Y_ADV_CMDFUNC_QTVR_VA"); }

// ---- pictures, panorama and 2D background of a scene ----
void Y_AdvCharaDispInit() {
  vostNotBuilt("Y_AdvCharaDispInit");
  make(&AdvChBg);
}
ProcessRecord* Y_AdvCharaDisp(ProcessRecord*) {
  vostNotBuilt("Y_AdvCharaDisp");
  return nullptr;
}
void Y_AdvCharaDispFree() {
  vostNotBuilt("Y_AdvCharaDispFree");
  drop(&AdvChBg);
}
void Y_AdvNormalBgInit() { vostNotBuilt("Y_AdvNormalBgInit"); }
ProcessRecord* Y_AdvNormalBgDisp(ProcessRecord*) {
  vostNotBuilt("Y_AdvNormalBgDisp");
  return nullptr;
}
void Y_NormalBgComplusionFree() { vostNotBuilt("Y_NormalBgComplusionFree"); }
void Y_AdvNormalBgFree() { vostNotBuilt("Y_AdvNormalBgFree"); }

// ---- message backdrop ----
ProcessRecord* Y_SystemFogProcess(ProcessRecord*, f32, f32, const s32*, f32) {
  vostNotBuilt("Y_SystemFogProcess");
  return nullptr;
}
void Y_SystemFogRect(ProcessRecord*, const s32*) { vostNotBuilt("Y_SystemFogRect"); }
void Y_AdvMessageFogDispSecond(ProcessRecord*, s32) {
  vostNotBuilt("Y_AdvMessageFogDispSecond");
  Y_ASWORK* w = Y_ASWork;
  if (!w) return;
  if (w->backdropState == 2) w->backdropState = 3;
  if (w->backdropState == 4) w->backdropState = 5;
}

// ---- message log ----
u32 Y_AdvMessageLogDisp(ProcessRecord*, u32 value) {
  vostNotBuilt("Y_AdvMessageLogDisp");
  Y_ASWORK* w = Y_ASWork;
  if (w && w->logState != 1) w->logState = 1;
  return value;
}
void Y_AdvMesLogRecord(const char*, s32) { vostNotBuilt("Y_AdvMesLogRecord"); }
void Y_AdvQuestionSelectLogRecord(s32, const char*) { vostNotBuilt("Y_AdvQuestionSelectLogRecord"); }
void Y_AdvSelectLogRecord(s32) { vostNotBuilt("Y_AdvSelectLogRecord"); }
void Y_AdvGoodFeelRecord(s32) { vostNotBuilt("Y_AdvGoodFeelRecord"); }
s8 Y_CharaNameSearchNumber(const char*) {
  vostNotBuilt("Y_CharaNameSearchNumber");
  return -1;
}
u8 Y_CharaNameSearchKind(const char*) {
  vostNotBuilt("Y_CharaNameSearchKind");
  return 255;
}
s8 Y_ReCharaSex(s32) {
  vostNotBuilt("Y_ReCharaSex");
  return 0;
}


// ---- plain backdrop ----
namespace {
ProcWord simple_bg_proc(ProcessRecord*) { return PROC_CONTINUE; }
}  // namespace
ProcessRecord* Y_SimpleBackGroundProcess(f32, f32, const s32*, f32) {
  vostNotBuilt("Y_SimpleBackGroundProcess");
  return regProcess(nullptr, "Simple BackGround proc", 2113, simple_bg_proc, nullptr, nullptr);
}
void Y_SimpleBackGroundColor(ProcessRecord*, u32) { vostNotBuilt("Y_SimpleBackGroundColor"); }
