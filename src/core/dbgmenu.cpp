// The developer menu: its tree of system menus and what its option entries do.
#include "core/dbgmenu.h"

#include <cmath>

#include "adventure/h_bara.h"
#include "adventure/y_advdebug.h"
#include "adventure/y_bgtest.h"
#include "battle/pending.h"
#include "core/h_bltst.h"
#include "core/h_clrsave.h"
#include "core/h_memcrd_test.h"
#include "core/memory.h"
#include "core/h_makdict.h"
#include "core/pending.h"
#include "core/vost.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "dungeon/pending.h"
#include "items/pending.h"
#include "minigame/rf_main.h"
#include "particles/pending.h"
#include "pda/pda_calls.h"
#include "platform/kernel/kernel.h"
#include "scripts/y_effscript.h"
#include "state/h_gmseq.h"
#include "state/m_name.h"
#include "state/m_title.h"
#include "ui2d/h_dbprt.h"

// Zero at start-up, so battles begin linked. Within this file only debugMenuProc writes it: result
// -6 (UNLINK) stores 1 and -5 (LINK) stores 0.
s32 vostBattle_debug;

namespace {

constexpr const char* kSrc = "dbgmenu";

// Test entries: start under the root, hand the process to the debug menu, close the tree.
constexpr u32 kEntryFlags = D_SYSMITM_CLOSEALL | D_SYSMITM_RESULT | D_SYSMITM_OWNER;

// Gives a start function the four-argument form the menu entries use. F is a template argument, so
// each instantiation is a plain function whose address fits in a constant table. The three numbers
// are dropped.
template <ProcessRecord* (*F)(ProcessRecord*)>
ProcessRecord* with_parent(ProcessRecord* parent, s32, s32, s32) {
  return F(parent);
}
// For start functions that take no parent. Their process gets its place in the tree from
// hand_to_root.
template <ProcessRecord* (*F)()>
ProcessRecord* alone(ProcessRecord*, s32, s32, s32) {
  return F();
}

// The third word is the result value. It is -1 for each test entry, which has no case of its own
// in debugMenuProc and so reaches the default branch that hands the new process over.
#define ENTRY(caption, fn) D_SYSM_TAG_ITEM, D_SYSMITM_PROC, -1, kEntryFlags, sysm_word(caption), sysm_word(fn)
// One word longer than ENTRY: the last word is the child table for D_SYSM_CreateSub. There is no
// RESULT flag, unlike in ENTRY and OPTION.
#define SUBMENU(caption, table) \
  D_SYSM_TAG_ITEM, D_SYSMITM_SUB, 0, D_SYSMITM_SHOWSUB, sysm_word(caption), sysm_word(D_SYSM_CreateSub), sysm_word(table)
// RESULT without CLOSEALL: the tree stays open and further options can be chosen. The value needs
// its own case in debugMenuProc, or the default branch treats it as a started process and ends the
// menu.
#define OPTION(caption, value) D_SYSM_TAG_ITEM, D_SYSMITM_PLAIN, value, D_SYSMITM_RESULT, sysm_word(caption)

// The table holds the address of this array, not its numbers, so it needs static storage.
const f32 debugMenuPos[2] = {20.0f, 40.0f};
const u8 debugMenuColor[4] = {0, 0, 0, 0x40};

}  // namespace

const SysmWord debugMenuData_Wexlina[] = {
    D_SYSM_TAG_TITLE, sysm_word("WEXLINA"),
    ENTRY("GAME SEQ", with_parent<startH_GameSeqDraw>),
    ENTRY("TEX DICT MAKE", with_parent<startH_make_dict>),
    ENTRY("CLEAR DATA", with_parent<startH_ClearDataSave>),
    ENTRY("CARD TOOLS", with_parent<startH_MrmCrdTest>),
    ENTRY("BLBRD", with_parent<startH_BlbrdTestProc>),
    ENTRY("BARA", with_parent<startH_BaraEffectDraw>),
    ENTRY("ADV CUR ", with_parent<startH_TestAdvCur>),
    ENTRY("STATUS INPUT", with_parent<start_H_PcStatusInput>),
    D_SYSM_TAG_END};

const SysmWord debugMenuData_Talven[] = {
    D_SYSM_TAG_TITLE, sysm_word("TALVEN"),
    ENTRY("tex DICT LIST", with_parent<k_initTestProc>),
    ENTRY("effect test", with_parent<k_createEffectTest>),
    D_SYSM_TAG_END};

const SysmWord debugMenuData_Quib[] = {
    D_SYSM_TAG_TITLE, sysm_word("QUIB"),
    ENTRY("ADV SCENARIO", with_parent<start_Y_AdvScenarioProc>),
    ENTRY("ADV QTVR TEST", alone<start_Y_BgTestProc>),
    ENTRY("FONT TEST WORLD", alone<start_Y_FontTestProc>),
    ENTRY("ADV EFFECT TEST WORLD", alone<start_Y_AdvEffectTestProc>),
    D_SYSM_TAG_END};

const SysmWord debugMenuData_Orbin[] = {
    D_SYSM_TAG_TITLE, sysm_word("ORBIN"),
    ENTRY("BG TEST", with_parent<i_InitTestATVR>),
    D_SYSM_TAG_END};

const SysmWord debugMenuData_Doravesk[] = {
    D_SYSM_TAG_TITLE, sysm_word("DORAVESK"),
    ENTRY("Test", with_parent<startM_TestProc>),
    ENTRY("ObjectDetail", with_parent<startM_ObjDtlDraw_test>),
    ENTRY("QuestCheck", with_parent<startM_QstChkProc>),
    ENTRY("QuestSelect", with_parent<startM_QstSelTestProc>),
    ENTRY("GuildTop", with_parent<startM_GldTopProc>),
    ENTRY("NameEntry", with_parent<startM_NameEntryProc>),
    ENTRY("Title", with_parent<startM_TitleProc_test>),
    ENTRY("PDA", with_parent<startM_PDAProc>),
    ENTRY("PDA(ALL)", with_parent<startM_PDAProc_test>),
    ENTRY("PDA Auto", with_parent<startM_PDA_AutoProc_Test>),
    ENTRY("PDA Memo Get", with_parent<startM_PDA_MemoGetProc_Test>),
    ENTRY("GuildAccess", with_parent<startM_GldAccsProc>),
    ENTRY("Trade", with_parent<startM_TradeProc>),
    ENTRY("School Store", with_parent<startM_StoreDraw>),
    ENTRY("EvItem", with_parent<startM_EvItemDraw_test>),
    ENTRY("EvItemGet", with_parent<startM_ObjGetDraw_test>),
    ENTRY("Unlock", with_parent<startM_UnlockDraw_test>),
    ENTRY("DngUseItem2", with_parent<startM_DngItemUseDraw2_test>),
    ENTRY("ObjDtlTrg", with_parent<startM_ObjDtlTrgProc_test>),
    ENTRY("BattleEffect", with_parent<startM_BtlEffDraw_test>),
    D_SYSM_TAG_END};

const SysmWord debugMenuData_Peliquar[] = {
    D_SYSM_TAG_TITLE, sysm_word("PELIQUAR"),
    ENTRY("DariVere", alone<rf_initTestProc>),
    ENTRY("ParticleVIEW", with_parent<startT_ParticleViewrDraw>),
    ENTRY("TEST", with_parent<k_initTestProc>),
    D_SYSM_TAG_END};

const SysmWord debugMenuData_Test[] = {
    D_SYSM_TAG_TITLE, sysm_word("TEST PRG"),
    SUBMENU("WEXLINA", debugMenuData_Wexlina),
    SUBMENU("TALVEN", debugMenuData_Talven),
    SUBMENU("QUIB", debugMenuData_Quib),
    SUBMENU("ORBIN", debugMenuData_Orbin),
    SUBMENU("DORAVESK", debugMenuData_Doravesk),
    SUBMENU("PELIQUAR", debugMenuData_Peliquar),
    D_SYSM_TAG_END};

// VIEWER has the flags of a test entry plus CALLCHOOSE, and the same -1, so it leaves the menu by
// the same default branch. Its start function goes into the table directly, without an adapter.
const SysmWord debugMenuData_Dungeon[] = {
    D_SYSM_TAG_TITLE, sysm_word("DUNGEON"),
    D_SYSM_TAG_ITEM, D_SYSMITM_NUM, -1,
    D_SYSMITM_CALLCHOOSE | D_SYSMITM_OWNER | D_SYSMITM_RESULT | D_SYSMITM_CLOSEALL, sysm_word("VIEWER"),
    0, 0, 255, sysm_word(k_createDungeonMain_forBromelCall),
    D_SYSM_TAG_END};

// Holds the battle switch, whatever its name says: both options end up in vostBattle_debug.
const SysmWord debugMenuData_texdict[] = {
    D_SYSM_TAG_TITLE, sysm_word("bATTLE OPT"),
    OPTION("LINK", -5),
    OPTION("UNLINK", -6),
    D_SYSM_TAG_END};

// Sets talven_event_debug_sw: -7 stores 1, -8 stores 0.
const SysmWord debugMenuData_3devt[] = {
    D_SYSM_TAG_TITLE, sysm_word("3DEVT OPT"),
    OPTION("ON", -7),
    OPTION("OFF", -8),
    D_SYSM_TAG_END};

const SysmWord debugMenuData_Effect[] = {
    D_SYSM_TAG_TITLE, sysm_word("EFFECT"),
    OPTION("DUMP INFO", -4),
    D_SYSM_TAG_END};

// EXIT is written out because no macro fits: it closes the tree like a test entry but has no OWNER
// flag, as it starts no process.
const SysmWord debugMenuData[] = {
    D_SYSM_TAG_FLAGS, D_SYSM_FIXED | D_SYSM_OWNPOS,
    D_SYSM_TAG_TITLE, sysm_word("DEBUG"),
    D_SYSM_TAG_POS, sysm_word(debugMenuPos),
    D_SYSM_TAG_COLOR, sysm_word(debugMenuColor),
    SUBMENU("TEST", debugMenuData_Test),
    SUBMENU("DUNGEON", debugMenuData_Dungeon),
    SUBMENU("bATTLE OPT", debugMenuData_texdict),
    SUBMENU("3DEVT OPT", debugMenuData_3devt),
    SUBMENU("EFFECT", debugMenuData_Effect),
    D_SYSM_TAG_ITEM, D_SYSMITM_PLAIN, -2, D_SYSMITM_RESULT | D_SYSMITM_CLOSEALL, sysm_word("EXIT"),
    D_SYSM_TAG_END};

#undef ENTRY
#undef SUBMENU
#undef OPTION

namespace {

void warn(ProcessRecord* root, const char* text) { k_createWarning(root, 0, 368, text); }

// An entry's process takes the menu's place as the root's child.
void hand_to_root(ProcessRecord* root, ProcessRecord* p) {
  // The child is overwritten even when p is null, so a start function that failed leaves the root
  // with no child recorded. Only the linking needs both.
  if (root && root->data) static_cast<RootWork*>(root->data)->child = p;
  if (root && p) linkProcess(root, p);
}

// State 0 builds the menu, state 1 polls it for a result, and a later step in state 2 ends the
// process. Options leave the state at 1; only a result without its own case moves it to 2.
ProcWord debugMenuProc(ProcessRecord* self) {
  auto* w = static_cast<DebugMenuWork*>(self->data);
  // initDebugMenu registers this process without a parent, so the root must have linked it before
  // this runs.
  ProcessRecord* root = self->parent;
  switch (w->state) {
    case 0:
      setVostCameraABg(0, 96, 96, 0);
      // State 0 runs again after a failed menu creation, and a world may already exist, so only an
      // empty slot is filled.
      if (!World[activeWorldIdx]) createVostWorld_idx(activeWorldIdx);
      w->menu = D_SYSM_Create(root, debugMenuData);
      // Without a menu the state stays 0 and the creation is tried again on the next step.
      if (w->menu) w->state = 1;
      break;
    case 1: {
      s32 value = 0;
      // No result means no lock was taken, so this break skips the unlock. The breaks of the inner
      // switch leave only that switch and all arrive at the one unlock below it.
      if (!D_SYSM_GetResultLock(w->menu, &value)) break;
      switch (value) {
        case -8:
          talven_event_debug_sw = 0;
          warn(root, "3D EVENT OFF");
          break;
        case -7:
          talven_event_debug_sw = 1;
          warn(root, "3D EVENT ON.");
          break;
        case -6:
          vostBattle_debug = 1;
          warn(root, "BATTLE UNLINKED.");
          break;
        case -5:
          vostBattle_debug = 0;
          warn(root, "BATTLE LINKED.");
          break;
        case -4:
          D_EFFCTL_DebugDump();
          break;
        case -2:
          // The program ends through the front end's own way out, which writes out what it records
          // (sound, traces) before the status is returned.
          ee_request_exit(1);
          break;
        default:
          // The process is fetched while the result is still locked, before the menu is let go.
          hand_to_root(root, D_SYSM_GetProcess(w->menu));
          setVostCameraABg(0, 0, 0, 0);
          w->state = 2;
          break;
      }
      D_SYSM_GetResultUnlock(w->menu);
      break;
    }
    default:
      H_DbgPrtCls();
      return PROC_END;
  }
  return PROC_CONTINUE;
}

// Owns the work block once the process is registered, so nothing else may free it after that.
void debugMenuDell(ProcessRecord* self) {
  auto* w = static_cast<DebugMenuWork*>(self->data);
  // Ended from outside, the menu tree (which lives under the root) goes with it.
  D_SYSM_SetKillSignal(w->menu);
  custom_free(w);
}

// The data is a single flag, zeroed at allocation: the first draw clears the debug text and sets
// the render state, and later draws do nothing.
ProcWord debugMenuDraw(ProcessRecord* self) {
  auto* state = static_cast<s32*>(self->data);
  if (*state == 0) {
    H_DbgPrtCls();
    setDefaultRenderStat();
    *state = 1;
  }
  return PROC_CONTINUE;
}

void debugMenuDrDell(ProcessRecord* self) { custom_free(self->data); }

}  // namespace

// The root argument is ignored. Ownership moves step by step: before a block's process is
// registered the block is freed by hand, afterwards by that process's end handler.
ProcessRecord* initDebugMenu(ProcessRecord*) {
  auto* w = static_cast<DebugMenuWork*>(custom_calloc(1, sizeof(DebugMenuWork), MEM_CATEGORY_GAME, kSrc, 236));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess(nullptr, "debugMenu proc", 1033, debugMenuProc, debugMenuDell, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  auto* dw = static_cast<s32*>(custom_calloc(1, sizeof(s32), MEM_CATEGORY_GAME, kSrc, 248));
  if (!dw) {
    // w is not freed here: it belongs to p, and debugMenuDell releases it. A second free would
    // corrupt the heap.
    killProcess(p);
    return nullptr;
  }
  if (!regProcess__(p, 2113, "debugMenu draw", debugMenuDraw, debugMenuDrDell, dw)) {
    // The draw process was not registered, so debugMenuDrDell will not run for dw.
    custom_free(dw);
    killProcess(p);
    return nullptr;
  }
  return p;
}

// 2.4 leaves 0.4 and gives 2; 2.5 leaves 0.5 and gives 3; -2.7 truncates to -2 and leaves -0.7,
// which is below 0.5, so it gives -2.
f32 k_roundNumberF(f32 x) {
  const f32 t = std::trunc(x);
  return x - t < 0.5f ? t : t + 1.0f;
}
