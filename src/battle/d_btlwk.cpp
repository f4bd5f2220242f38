/*
 * Runs a battle's turns as a state machine stepped by its process, and keeps for the targets
 * fields that tell how much AP is left at the cells they can reach. Bodies leaving or entering
 * cells append take and put entries to one shared log, and a target's lastTrans marks how far its
 * field has absorbed it. A field is flooded afresh or brought up to date from the log, by a worker
 * job or, without a worker, at once; these computations share one pair of seed stacks. Each step
 * either waits on the current state or calls a start function, which runs on until something must
 * be waited for and leaves the state to resume from. Jobs must be dropped before the log and the
 * seeds are freed.
 */
#include "battle/d_btlwk.h"

#include <cstdint>
#include <initializer_list>
#include <cstdio>

#include "battle/d_bjctl.h"
#include "battle/d_btlact.h"
#include "battle/d_upstat.h"
#include "core/hh_pad.h"
#include "dungeon/pending.h"
#include "battle/d_btllog.h"
#include "battle/d_btltrg.h"
#include "battle/m_dvldat.h"
#include "battle/pending.h"
#include "core/vosttask.h"
#include "pda/m_pda_dat.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "platform/kernel/kernel.h"
#include "state/vost_dat.h"

namespace {

BtlTarget* target_of(u32 arg) { return reinterpret_cast<BtlTarget*>(uintptr_t(arg)); }

// A body is a square of 2h + 1 cells a side: size 1 gives h = 0, and size 3 gives h = 1.
s32 half_of(const BtlTarget* t) { return D_BTLTRG_GetSize(t) / 2; }

bool same(const BtlCellPosition& a, const BtlCellPosition& b) { return a.lmap == b.lmap && a.x == b.x && a.y == b.y; }

BtlReachCell* field_cell(const BtlTarget* t, const BtlCellPosition& p) { return D_BTLFLD_GetCell(t->field, p.lmap, p.x, p.y); }

Hit2DCell* hit_cell(const BtlCellPosition& p) {
  // The range is tested before the casts, since -1 would turn into 65535 and 65536 into 0, naming
  // a different cell.
  if (p.lmap < 0 || p.lmap > 0xFFFF || p.x < 0 || p.x > 0xFFFF || p.y < 0 || p.y > 0xFFFF) return nullptr;
  return k_hit2dGetHitCell(u16(p.lmap), u16(p.x), u16(p.y));
}

// A cell holds its entries by the direction faced on arrival, so one cell can have several prices.
bool has_entry(const BtlReachCell* c, s32 dir) {
  for (s32 i = 0; i < c->count; ++i)
    if (c->dir[i] == dir) return true;
  return false;
}

// Below this a hero's price no longer fits the field's 16 bits: the flood ends there.
constexpr s32 FIELD_AP_FLOOR = -0x7FFF;

// The most cells leading into one cell that the update looks at; a cell of the data has its link
// sources, one cell per other layer and a climb or two.
constexpr s32 SOURCES_MAX = 32;

}  // namespace

// ---- the work ----

s32 D_BTLWK_InitWork(BtlWork* w) {
  *w = {};
  // The log starts with a start entry and so is never empty while the work lives.
  // D_BTLWK_GetLastTrans relies on this, and a target can point at an entry before anything has
  // moved.
  auto* start = static_cast<BtlTransLog*>(custom_calloc(1, sizeof(BtlTransLog), MEM_CATEGORY_GAME, "d_btlwk", __LINE__));
  if (!start) return 0;
  start->type = BTLTRANS_START;
  w->log = start;
  if (!D_BTLFLD_PrepareSeedControl(&w->seed) || !D_BTLWK_PrepareRefLJmp(w)) {
    D_BTLWK_SweepWork(w);
    return 0;
  }
  return 1;
}

// Frees what the work holds but not the work itself, which belongs to the caller. It also serves
// InitWork when only part of the setup succeeded.
void D_BTLWK_SweepWork(BtlWork* w) {
  D_BTLFLD_SweepSeedControl(&w->seed);
  D_BTLWK_SweepRefLJmp(w);
  while (w->log) D_BTLWK_RemoveTransHead(w);
}

// ---- the transfer log ----

s32 D_BTLWK_RegisterTrans_(s32 type, u16 lmap, u16 x, u16 y) {
  // Appends one entry at the tail and returns 0 when there is no battle work or no memory, in
  // which case the cell is not logged.
  BtlWork* w = D_BTLCTL_GetBtlWork();
  if (!w) return 0;
  auto* e = static_cast<BtlTransLog*>(custom_malloc(sizeof(BtlTransLog), MEM_CATEGORY_GAME, "d_btlwk", __LINE__));
  if (!e) return 0;
  *e = {u8(type), u8(lmap), x, y, nullptr};
  if (!w->log) {
    w->log = e;
    return 1;
  }
  BtlTransLog* at = w->log;
  while (at->next) at = at->next;
  // The entry is complete before it is linked, because an update job may be following next through
  // this same list.
  at->next = e;
  return 1;
}

void D_BTLWK_RegisterTrans(s32 type, u16 lmap, u16 x, u16 y, s32 size) {
  std::printf("btlwk: register trans [type:%4s][lmap:% 2d][x:% 3d][y:% 3d][s:% 3d]\n", type == 0 ? "take" : "put", lmap,
              x, y, size);
  if (!D_BTLCTL_RunningBattle()) return;
  // The cell itself, then each other cell of the square as its own offset from the centre in its
  // normal form, as the bodies' cell lists name them: walking the arms through links would name
  // other cells than a field marks for the same body.
  const s32 h = size >> 1;
  // An offset that has no regular position on the map is left out of the log.
  auto record = [&](s32 cx, s32 cy) {
    BtlCellPosition p{lmap, cx, cy};
    if (D_BTLCTL_GetRegularCellPosition(&p)) D_BTLWK_RegisterTrans_(type, u16(p.lmap), u16(p.x), u16(p.y));
  };
  D_BTLWK_RegisterTrans_(type, lmap, x, y);
  // Each of the four directions adds its arm and the quarter of the square beside it. For size 3,
  // h is 1 and each direction gives one arm cell and one corner, so with the centre nine entries
  // are logged; size 1 logs just the centre.
  for (s32 d = 0; d < 4; ++d) {
    const s32 e = (d + 1) & 3;
    for (s32 a = 1; a <= h; ++a) {
      const s32 ax = x + a * BTL_DIR_X[d], ay = y + a * BTL_DIR_Y[d];
      record(ax, ay);
      for (s32 b = 1; b <= h; ++b) record(ax + b * BTL_DIR_X[e], ay + b * BTL_DIR_Y[e]);
    }
  }
}

void D_BTLTRG_RegisterTrans(BtlTarget* t, s32 type) {
  const s32 size = t->type == BTLTRG_ENEMY ? EnemyTbl[D_BTLTRG_GetEnemyKind(t)].size : 1;
  // The size is held between 1 and 3, and a target that is no enemy counts as 1. A size of 2
  // halves to the same h as 3 and logs the same square.
  D_BTLWK_RegisterTrans(type, t->lmap, t->x, t->y, size < 1 ? 1 : size > 3 ? 3 : size);
}

// lastTrans jumps to the new tail, so the mover does not get its own take entries back as an
// update of its field. D_BTLWK_MoveEnd later logs the put and asks for a new field from the cell
// reached.
void D_BTLWK_MoveStart(BtlTarget* t) {
  D_BTLTRG_RegisterTrans(t, BTLTRANS_TAKE);
  if (D_BTLCTL_GetBtlWork()) t->lastTrans = D_BTLWK_GetLastTrans();
}

void D_BTLWK_MoveEnd(BtlTarget* t) {
  D_BTLTRG_RegisterTrans(t, BTLTRANS_PUT);
  D_BTLTRG_ReCalculateField(t);
}

void D_BTLWK_Take(BtlTarget* t) {
  D_BTLTRG_RegisterTrans(t, BTLTRANS_TAKE);
  if (D_BTLCTL_GetBtlWork()) t->lastTrans = D_BTLWK_GetLastTrans();
  // Without these flags the body no longer blocks cells in D_BTLWK_ResetTargetField, and the turn
  // process no longer runs field jobs for the target. D_BTLWK_Put sets both again.
  t->flags &= ~(BTLTRG_ON_FIELD | BTLTRG_FOLLOW_LOG);
}

void D_BTLWK_Put(BtlTarget* t) {
  D_BTLTRG_RegisterTrans(t, BTLTRANS_PUT);
  t->flags |= BTLTRG_ON_FIELD | BTLTRG_FOLLOW_LOG;
}

// The caller needs a running battle work with a log; without one this asserts and returns null.
BtlTransLog* D_BTLWK_GetLastTrans() {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  if (!w || !w->log) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  BtlTransLog* e = w->log;
  while (e->next) e = e->next;
  return e;
}

void D_BTLWK_RemoveTransHead(BtlWork* w) {
  BtlTransLog* e = w->log;
  if (!e) return;
  w->log = e->next;
  custom_free(e);
}

// Frees the entries that every target pointing into the log has passed. With entries A, B, C and
// D, the hero at C and an enemy at B, only A goes: B itself must stay, because the enemy still
// reads its next.
void D_BTLWK_ReleaseTransLogs() {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  if (!w || !c) return;
  // The first entry some target still reads from; when none does, every entry is kept rather than
  // guessed away.
  BtlTransLog* keep = nullptr;
  for (BtlTransLog* e = w->log; e && !keep; e = e->next)
    for (BtlTargetNode* n = c->head->next; n != c->tail; n = n->next)
      if (n->target->lastTrans == e) {
        keep = e;
        break;
      }
  if (!keep) return;
  while (w->log != keep) D_BTLWK_RemoveTransHead(w);
}

s32 D_BTLWK_EnebleHeroMove() {
  if (!D_BTLCTL_RunningBattle()) return 1;
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  BtlTarget* hero = c ? c->hero : nullptr;
  if (!hero || !D_BTLCTL_GetBtlWork()) return 1;
  // The hero may move once his field has absorbed the whole log and no job is working on it.
  // Outside a battle the answer is 1.
  return hero->lastTrans == D_BTLWK_GetLastTrans() && !(hero->flags & BTLTRG_JOB) ? 1 : 0;
}

// ---- entering cells ----

s32 D_BTLWK_IsEnableSearchCell(const BtlTarget* t, const Hit2DCell* c, const BtlCellRequest*, s32 dir) {
  if (!c) return 0;
  // For special cells, bits 24 to 27 of the parameter decide. Value 3 lets a body in once the wall
  // is broken; value 4 lets in only the hero, and only before that. An exit is refused before
  // these bits are looked at.
  if (c->type & HIT2D_SPECIAL) {
    if (c->type & HIT2D_EXIT) return 0;
    switch ((c->param >> 24) & 0xF) {
      case 3: return D_BTLCTL_WallBroken();
      case 4:
        if (t->type == BTLTRG_TRAP) VOST_ASSERT_FAIL();
        return t->type == BTLTRG_HERO && !D_BTLCTL_WallBroken() ? 1 : 0;
      default: return 0;
    }
  }
  if (!(c->type & HIT2D_DIRECTIONAL)) {
    // A climbing cell is open or shut by bit 27 of its parameter; the passage and closed flags are
    // not consulted for it.
    if (c->type & HIT2D_CLIMB) return (c->param >> 27) & 1u;
    return (c->type & (HIT2D_PASSAGE | HIT2D_CLOSED)) ? 0 : 1;
  }
  // This is the only case in which the direction of entry matters.
  return k_diffDir(c->param, dir) ? 1 : 0;
}

namespace {

// Where the body's centre stands after a step: geometry alone, whatever occupies the board.
bool step_centre(const BtlTarget* t, const BtlCellPosition& from, s32 d, BtlCellPosition* to, u32* dropped) {
  BtlCellPosition n{from.lmap, from.x + BTL_DIR_X[d], from.y + BTL_DIR_Y[d]};
  BtlCellRequest req{0, from.lmap, from.x, from.y, d};
  // Success means that the field has a cell there, which is why callers use field_cell on the
  // result without testing for null.
  if (!D_BTLCTL_GetRegularCellPosition_Drop(&n, &req) || !field_cell(t, n)) return false;
  *to = n;
  if (dropped) *dropped = req.flags & BTLREQ_DROPPED;
  return true;
}

// Every cell of the body's new leading edge may be entered and is free.
bool lanes_open(const BtlTarget* t, const BtlCellPosition& from, s32 d) {
  // The edge lies h + 1 cells ahead of the centre and is 2h + 1 cells wide. Size 1 tests the
  // single cell ahead; size 3 tests three cells, two ahead of the centre, at side offsets -1, 0
  // and 1.
  const s32 h = half_of(t);
  const s32 s = (d + 1) & 3;
  for (s32 k = 0; k <= 2 * h; ++k) {
    BtlCellPosition c{from.lmap, from.x + (h + 1) * BTL_DIR_X[d] + (k - h) * BTL_DIR_X[s],
                      from.y + (h + 1) * BTL_DIR_Y[d] + (k - h) * BTL_DIR_Y[s]};
    // Each lane is resolved as a step from the cell just behind it and without taking climbs,
    // unlike the centre in step_centre.
    BtlCellRequest req{BTLREQ_NO_CLIMB, from.lmap, c.x - BTL_DIR_X[d], c.y - BTL_DIR_Y[d], d};
    if (!D_BTLCTL_GetRegularCellPosition_Drop(&c, &req)) return false;
    if (!D_BTLWK_IsEnableSearchCell(t, hit_cell(c), &req, d)) return false;
    const BtlReachCell* rc = field_cell(t, c);
    if (!rc || D_BTLFLD_ChkImpas(rc)) return false;
  }
  return true;
}

// Quarter turns needed to face seed direction + i: the third is one quarter the other way round,
// so it costs 1 and not 3.
constexpr s32 TURN_QUARTERS[4] = {0, 1, 2, 1};

BtlCellPosition own_cell(const BtlTarget* t) { return {t->lmap, t->x, t->y}; }

}  // namespace

// Combines the two tests: the leading edge must be open and the centre must have somewhere to
// stand. The outputs are written only on success.
s32 D_BTLWK_StepTarget(const BtlTarget* t, const BtlCellPosition* from, s32 dir, BtlCellPosition* to, u32* dropped) {
  if (!lanes_open(t, *from, dir & 3)) return 0;
  return step_centre(t, *from, dir & 3, to, dropped) ? 1 : 0;
}

// ---- the flood ----

void D_BTLWK_Step(BtlTarget* t, const BtlSeed* seed) {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  if (!w) return;
  const BtlCellPosition from{s32(seed->lmap), s32(seed->x), s32(seed->y)};
  for (s32 i = 0; i < 4; ++i) {
    const s32 d = s32(seed->dir + u32(i)) & 3;
    BtlCellPosition n;
    u32 dropped = 0;
    if (!D_BTLWK_StepTarget(t, &from, d, &n, &dropped)) continue;
    // With 100 AP on the seed, a move cost of 10 and a turn cost of 5, going straight leaves 90,
    // either side 85 and back 80.
    const s32 ap = seed->ap - t->moveAp - TURN_QUARTERS[i] * t->turnAp;
    // Other targets' fields end where the AP runs out. The hero's goes on into negative prices,
    // down to the floor.
    if (t->type != BTLTRG_HERO && ap < 0) continue;
    if (ap < FIELD_AP_FLOOR) continue;
    // A price the buffer does not take is not pushed, and this is what makes the flood come to an
    // end.
    if (!D_BTLFLD_StepBuffer(t, field_cell(t, n), ap, d)) continue;
    // Once a path has dropped, every later seed of that path keeps the mark.
    const BtlSeed next{seed->drop || dropped ? 1u : 0u, u32(n.x), u32(n.y), u32(d), ap, u32(n.lmap)};
    D_BTLFLD_PushSeedBest(&w->seed, &next);
  }
}

void D_BTLWK_FldCal(BtlTarget* t) {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  // Also stops when the battle ends, leaving seeds on the stack; the next job clears both stacks
  // before it starts.
  for (u32 n = 1; w && !D_BTLFLD_SeedIsEmpty(&w->seed) && D_BTLCTL_RunningBattle(); ++n) {
    BtlSeed s;
    D_BTLFLD_PopSeedBest(&s, &w->seed);
    // A seed whose entry was bettered or dominated since it was pushed has nothing left to give.
    const BtlReachCell* c = D_BTLFLD_GetCell(t->field, s32(s.lmap), s32(s.x), s32(s.y));
    bool current = false;
    // If a seed was pushed with 60 AP and the same direction has since been given 70, the values
    // differ and the seed is skipped, because the better one has its own seed.
    for (s32 i = 0; c && i < c->count; ++i) current = current || (c->dir[i] == s32(s.dir) && c->value[i] == s.ap);
    if (!current) continue;
    D_BTLWK_Step(t, &s);
    // The vertical blank may end the worker's share of the frame here, as it may anywhere in a job
    // on the console; the field is the job's own until it is done.
    if ((n & 31) == 0) ee_interrupt_point();
  }
}

namespace {

// Expands every entry of every cell again until no push was refused: the flood's answer without
// the stack's bound, for the rare map whose flood outgrows it.
void resweep(BtlTarget* t, BtlWork* w) {
  // A refused push means a cell was never expanded, so its neighbours may lack prices. Whole
  // passes are repeated until one gets through without a refusal.
  while (w->seed.refused && D_BTLCTL_RunningBattle()) {
    D_BTLFLD_ClearSeed(&w->seed);
    BtlReachBuffer* b = t->field;
    for (s32 l = 0; l < b->layerNum; ++l)
      for (s32 y = 0; y < b->height[l]; ++y)
        for (s32 x = 0; x < b->width[l]; ++x) {
          // Copied because stepping can write into this very cell while its entries are being
          // walked.
          const BtlReachCell c = b->layers[l][y * b->width[l] + x];
          for (s32 i = 0; i < c.count; ++i) {
            const BtlSeed s{0, u32(x), u32(y), u32(c.dir[i]), c.value[i], u32(l)};
            D_BTLWK_Step(t, &s);
            // The stack is emptied after every single entry, which keeps it short during the pass.
            D_BTLWK_FldCal(t);
          }
        }
  }
}

}  // namespace

// Prepares the field for D_BTLWK_CalculateTargetField: everything is cleared, then blocked cells
// are marked. It must come first, since the flood itself looks at nothing but these marks and the
// map to see what is in the way.
void D_BTLWK_ResetTargetField(BtlTarget* t) {
  if (!t || !t->field) return;
  D_BTLFLD_Clear(t->field);
  auto mark = [t](s32 lmap, s32 x, s32 y) {
    if (BtlReachCell* c = D_BTLFLD_GetCell(t->field, lmap, x, y)) D_BTLFLD_OnImpas(c);
  };
  for (u16 e = DNG_CBUFF_FIRST; e <= DNG_CBUFF_LAST; ++e)
    if (k_checkTempCbuffImpass(e)) mark(St_GetLocalMapId(e), St_Get2D_X(e), St_Get2D_Y(e));
  const s32 impass = k_getImpassNum();
  for (s32 i = 0; i < impass; ++i)
    if (const Impass* r = k_searchImpass2(i)) mark(r->lmap, r->x, r->y);
  if (BtlCtlWork* c = D_BTLCTL_GetCtlWork())
    for (BtlTargetNode* n = c->head->next; n != c->tail; n = n->next) {
      const BtlTarget* o = n->target;
      // The target's own body must not block its field. Traps can be walked onto, and bodies taken
      // off the board block nothing.
      if (o == t || o->type == BTLTRG_TRAP || !(o->flags & BTLTRG_ON_FIELD)) continue;
      BtlCellPosition cells[9];
      const s32 k = D_BTLCTL_GetTargetCells(o, cells, 9);
      for (s32 i = 0; i < k; ++i) mark(cells[i].lmap, cells[i].x, cells[i].y);
    }
  // The costs are fixed here, so the flood and all later updates from the log use the same prices
  // until the next reset.
  t->moveAp = D_BTLTRG_GetMoveAp(t);
  t->turnAp = D_BTLTRG_GetTurnAp(t);
}

void D_BTLWK_CalculateTargetField(u32 arg) {
  BtlTarget* t = target_of(arg);
  BtlWork* w = D_BTLCTL_GetBtlWork();
  if (!w || !t || !t->field) return;
  // The stacks are shared by all targets, so seeds left by another target's job must go first.
  D_BTLFLD_ClearSeed(&w->seed);
  D_BTLFLD_ClearSeed2(&w->seed);
  // The field starts from the full AP and not from what the target has left. What was spent is
  // counted apart, for the hero in apUsed.
  const s32 start = t->type == BTLTRG_HERO ? St_GetPcNowMaxAp() : EnemyTbl[D_BTLTRG_GetEnemyKind(t)].baseAp;
  BtlReachCell* c = field_cell(t, own_cell(t));
  if (!c) return;
  // The starting cell gets its own entry, which costs nothing. The first step then pushes the
  // neighbours, FldCal spreads them, and resweep repairs what a full stack lost.
  D_BTLFLD_StepBuffer(t, c, start, t->dir & 3);
  const BtlSeed s{0, t->x, t->y, u32(t->dir & 3), start, t->lmap};
  D_BTLWK_Step(t, &s);
  D_BTLWK_FldCal(t);
  resweep(t, w);
}

// ---- the update from the log ----

void D_BTLWK_Worm(BtlTarget* t, const BtlSeed* seed) {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  if (!w) return;
  // Every cell the worm visits is noted on the second stack, so that refill knows where prices
  // were taken away.
  D_BTLFLD_PushSeed2(&w->seed, seed);
  const BtlCellPosition from{s32(seed->lmap), s32(seed->x), s32(seed->y)};
  const BtlCellPosition own = own_cell(t);
  for (s32 i = 0; i < 4; ++i) {
    const s32 d = s32(seed->dir + u32(i)) & 3;
    BtlCellPosition n;
    // Geometry alone is used here: the newly blocked cell would otherwise hide the steps that once
    // led over it. The own cell is spared because its entry comes from no neighbour.
    if (!step_centre(t, from, d, &n, nullptr) || same(n, own)) continue;
    BtlReachCell* c = field_cell(t, n);
    // Only a cell that loses an entry passes the loss on; one that keeps all it had would send the
    // worm back and forth between two cells for ever.
    if (!D_BTLFLD_ChkStep(c) || !has_entry(c, d)) continue;
    D_BTLFLD_OffStep(c, d);
    // The seed's AP is 0 because the worm only takes entries away and never looks at a price.
    const BtlSeed next{0, u32(n.x), u32(n.y), u32(d), 0, u32(n.lmap)};
    D_BTLFLD_PushSeed(&w->seed, &next);
  }
}

// Tells whether a cell a body has left is really free for this target. A dungeon object, an
// impasse, a special cell it may not enter or another body on the cell keeps it blocked.
s32 D_BTLWK_EnableOffImpas(const BtlTarget* t, s32 lmap, s32 x, s32 y) {
  if (lmap < 0 || lmap > 0xFFFF || x < 0 || x > 0xFFFF || y < 0 || y > 0xFFFF) return 0;
  if (k_searchDngObjectImpass(u16(lmap), u16(x), u16(y), 0) || k_searchImpass(u16(lmap), u16(x), u16(y), 0)) return 0;
  const Hit2DCell* hc = k_hit2dGetHitCell(u16(lmap), u16(x), u16(y));
  if (hc && (hc->type & HIT2D_SPECIAL) && !D_BTLWK_IsEnableSearchCell(t, hc, nullptr, 0)) return 0;
  // Another body may still stand on the cell: bodies of size 3 take cells whose take entries come
  // from a neighbour's step.
  if (BtlCtlWork* c = D_BTLCTL_GetCtlWork())
    for (BtlTargetNode* n = c->head->next; n != c->tail; n = n->next) {
      const BtlTarget* o = n->target;
      if (o == t || o->type == BTLTRG_TRAP || !(o->flags & BTLTRG_ON_FIELD)) continue;
      BtlCellPosition cells[9];
      const s32 k = D_BTLCTL_GetTargetCells(o, cells, 9);
      for (s32 i = 0; i < k; ++i)
        if (cells[i].lmap == lmap && cells[i].x == x && cells[i].y == y) return 0;
    }
  return 1;
}

namespace {

// The raw cells a step or a lane may land on to reach the cell: itself and those leading into it.
s32 sources_of(const BtlCellPosition& p, BtlCellPosition* out) {
  // Three numbers are stored per cell: layer, x and y. The cell itself is among them, so a cell
  // that nothing else leads to still gives one source.
  u32 raw[3 * SOURCES_MAX];
  const s32 k = D_BTLWK_GetRefLJmp2(raw, SOURCES_MAX, p.lmap, p.x, p.y);
  for (s32 i = 0; i < k; ++i) out[i] = {s32(raw[3 * i]), s32(raw[3 * i + 1]), s32(raw[3 * i + 2])};
  return k;
}

// Offers the cell's entries to its neighbours again. This only pushes seeds; the FldCal that
// follows in D_BTLWK_UpdateTargetField spreads them further.
void expand_cell(BtlTarget* t, const BtlCellPosition& p) {
  const BtlReachCell* c = field_cell(t, p);
  if (!c || !D_BTLFLD_ChkStep(c)) return;
  const BtlReachCell copy = *c;  // expanding may rewrite the cell's own entries
  for (s32 i = 0; i < copy.count; ++i) {
    const BtlSeed s{0, u32(p.x), u32(p.y), u32(copy.dir[i]), copy.value[i], u32(p.lmap)};
    D_BTLWK_Step(t, &s);
  }
}

// Calls `fn` with every seed cell whose step in some direction has a lane that lands on `x`.
template <typename Fn>
void lane_origins(const BtlTarget* t, const BtlCellPosition& x, Fn fn) {
  // Runs lanes_open backwards by subtracting its offsets. For a body of size 3 stepping towards
  // greater x, a lane cell at 10, 5 gives the centres 8, 4 and 8, 5 and 8, 6. The centres are not
  // checked, so the callback must cope with cells outside the field.
  BtlCellPosition src[SOURCES_MAX];
  const s32 ns = sources_of(x, src);
  const s32 h = half_of(t);
  for (s32 r = 0; r < ns; ++r)
    for (s32 d = 0; d < 4; ++d) {
      const s32 s = (d + 1) & 3;
      for (s32 k = 0; k <= 2 * h; ++k) {
        const BtlCellPosition c{src[r].lmap, src[r].x - (h + 1) * BTL_DIR_X[d] - (k - h) * BTL_DIR_X[s],
                                src[r].y - (h + 1) * BTL_DIR_Y[d] - (k - h) * BTL_DIR_Y[s]};
        fn(c, d);
      }
    }
}

// Refills what the worm emptied, from every cell next to a way into it.
void refill(BtlTarget* t, BtlWork* w) {
  while (!D_BTLFLD_Seed2IsEmpty(&w->seed)) {
    BtlSeed s;
    D_BTLFLD_PopSeed2(&s, &w->seed);
    BtlCellPosition src[SOURCES_MAX];
    const s32 ns = sources_of({s32(s.lmap), s32(s.x), s32(s.y)}, src);
    for (s32 r = 0; r < ns; ++r)
      for (s32 d = 0; d < 4; ++d) {
        // A source can be entered from any side, so all four neighbours are expanded. Those that
        // still hold prices give new ones to the emptied cell.
        const BtlCellPosition p{src[r].lmap, src[r].x + BTL_DIR_X[d], src[r].y + BTL_DIR_Y[d]};
        if (hit_cell(p)) expand_cell(t, p);
      }
  }
}

void update_put(BtlTarget* t, BtlWork* w, const BtlCellPosition& x) {
  BtlReachCell* xc = field_cell(t, x);
  if (!xc) return;
  // The cell is blocked before anything is refilled, so no new step can pass over it.
  D_BTLFLD_OnImpas(xc);
  const BtlCellPosition own = own_cell(t);
  // Finds the steps whose leading edge covered the blocked cell and removes the entry each may
  // have given its landing cell. Some removed entries could still be reached another way; refill
  // brings those back.
  lane_origins(t, x, [&](const BtlCellPosition& c, s32 d) {
    const BtlReachCell* cc = field_cell(t, c);
    BtlCellPosition n;
    if (!cc || !D_BTLFLD_ChkStep(cc) || !step_centre(t, c, d, &n, nullptr) || same(n, own)) return;
    BtlReachCell* nc = field_cell(t, n);
    if (!D_BTLFLD_ChkStep(nc) || !has_entry(nc, d)) return;
    D_BTLFLD_OffStep(nc, d);
    const BtlSeed s{0, u32(n.x), u32(n.y), u32(d), 0, u32(n.lmap)};
    D_BTLFLD_PushSeed(&w->seed, &s);
  });
  // The worm must run dry before refill. A price still standing on a path that is now cut would
  // otherwise be spread again as if it were good. It does run dry, since each new seed has cost a
  // cell one entry.
  while (!D_BTLFLD_SeedIsEmpty(&w->seed)) {
    BtlSeed s;
    D_BTLFLD_PopSeed(&s, &w->seed);
    D_BTLWK_Worm(t, &s);
  }
  refill(t, w);
}

void update_take(BtlTarget* t, const BtlCellPosition& x) {
  BtlReachCell* xc = field_cell(t, x);
  if (!xc) return;
  // When something else still holds the cell, nothing has opened and the field stays as it is.
  if (D_BTLFLD_ChkImpas(xc)) {
    if (!D_BTLWK_EnableOffImpas(t, x.lmap, x.x, x.y)) return;
    D_BTLFLD_OffImpas(xc);
  }
  // A cell becoming free can only add or better prices, so nothing is removed first. It is enough
  // to expand the centres whose steps have a lane over it.
  lane_origins(t, x, [&](const BtlCellPosition& c, s32) { expand_cell(t, c); });
}

}  // namespace

void D_BTLWK_UpdateTargetField(u32 arg) {
  BtlTarget* t = target_of(arg);
  BtlWork* w = D_BTLCTL_GetBtlWork();
  if (!w || !t || !t->field || !t->lastTrans) return;
  D_BTLFLD_ClearSeed(&w->seed);
  D_BTLFLD_ClearSeed2(&w->seed);
  for (;;) {
    // Interrupts are held off while the log is read or lastTrans is moved, because the frame's
    // code appends to and trims the same list.
    s32 was = DIntr();
    BtlTransLog* e = t->lastTrans->next;
    if (was) EIntr();
    if (!e || !D_BTLCTL_RunningBattle()) break;
    const BtlCellPosition x{e->lmap, e->x, e->y};
    if (e->type == BTLTRANS_PUT) update_put(t, w, x);
    else if (e->type == BTLTRANS_TAKE) update_take(t, x);
    // Each entry is spread completely before the next is read, so every update starts from a
    // finished field.
    D_BTLWK_FldCal(t);
    was = DIntr();
    // lastTrans moves on only after the entry is absorbed. Until then it holds its place in the
    // log and keeps D_BTLWK_ReleaseTransLogs from freeing what comes after it.
    t->lastTrans = e;
    if (was) EIntr();
  }
  // A refused seed lost part of the update; the next frame computes the field afresh instead.
  if (w->seed.refused) t->flags |= BTLTRG_RECALC;
}

void D_BTLWK_DumpTargetTrans(BtlTarget* t) {
  for (BtlTransLog* e = t && t->lastTrans ? t->lastTrans->next : nullptr; e; e = e->next) {
  }
}

// ---- the cells that lead elsewhere ----

namespace {

// Each way a raw cell resolves: with climbs taken (a centre) and without (a lane), from each side.
s32 resolutions(s32 lmap, s32 x, s32 y, BtlCellPosition* out) {
  s32 k = 0;
  // Two flag settings from four sides give at most eight results, which is the room the caller
  // provides.
  for (u32 flags : {0u, u32(BTLREQ_NO_CLIMB)})
    for (s32 d = 0; d < 4; ++d) {
      BtlCellPosition p{lmap, x, y};
      BtlCellRequest req{flags, lmap, x - BTL_DIR_X[d], y - BTL_DIR_Y[d], d};
      // A cell that resolves to itself is not recorded; D_BTLWK_GetRefLJmp2 adds the cell itself
      // when asked.
      if (!D_BTLCTL_GetRegularCellPosition_Drop(&p, &req) || (p.lmap == lmap && p.x == x && p.y == y)) continue;
      bool seen = false;
      for (s32 i = 0; i < k; ++i) seen = seen || same(out[i], p);
      if (!seen) out[k++] = p;
    }
  return k;
}

}  // namespace

// Builds the table of cells that lead to other cells, which the log updates search backwards. The
// first pass counts the entries, the second fills a block of exactly that size. Without a map or
// memory it returns 0, and the work is then not set up.
s32 D_BTLWK_PrepareRefLJmp(BtlWork* w) {
  w->refLJmp = nullptr;
  w->refLJmpNum = 0;
  const Hit2DMap* map = k_getDngWk()->hit2d;
  if (!map) return 0;
  s32 count = 0;
  for (s32 pass = 0; pass < 2; ++pass) {
    s32 n = 0;
    for (s32 l = 0; l < map->layerNum && l < HIT2D_LAYER_MAX; ++l)
      for (s32 y = 0; y < map->layer[l].height; ++y)
        for (s32 x = 0; x < map->layer[l].width; ++x) {
          const Hit2DCell& c = map->cell[l][y * map->layer[l].width + x];
          // Tested on the filling pass alone, so the warning is printed once per cell and not
          // twice.
          if (pass == 1 && (c.type & HIT2D_LINK) && !(c.type & HIT2D_CLIMB) && (c.type & HIT2D_DROP)) {
            std::printf("btlwk: !!!!!!!!!!!!!!!!!!!!!!!! warning !!!!!!!!!!!!!!!!!!!!!!!!\n");
            std::printf("btlwk: !! LJUMP $ LAYER_DROP !! [lmap:%d][x:%d][y:%d]         !!\n", l, x, y);
            std::printf("btlwk: !!!!!!!!!!!!!!!!!!!!!!!! warning !!!!!!!!!!!!!!!!!!!!!!!!\n");
          }
          if (!(c.type & (HIT2D_LINK | HIT2D_DROP | HIT2D_CLIMB))) continue;
          BtlCellPosition to[8];
          const s32 k = resolutions(l, x, y, to);
          for (s32 i = 0; i < k; ++i, ++n)
            if (pass == 1 && n < count)
              w->refLJmp[n] = {u8(l), u8(to[i].lmap), u16(x), u16(to[i].x), u16(y), u16(to[i].y)};
        }
    if (pass == 0) {
      count = n;
      // A map without such cells is a success: the table stays null with a count of 0, so it is
      // never read.
      if (count == 0) return 1;
      w->refLJmp = static_cast<BtlRefLJmp*>(custom_malloc(u32(count) * sizeof(BtlRefLJmp), MEM_CATEGORY_GAME, "d_btlwk", __LINE__));
      if (!w->refLJmp) return 0;
    }
  }
  w->refLJmpNum = count;
  return 1;
}

void D_BTLWK_SweepRefLJmp(BtlWork* w) {
  if (w->refLJmp) custom_free(w->refLJmp);
  w->refLJmp = nullptr;
  w->refLJmpNum = 0;
}

// Searches by destination and gives the sources, each once, as three numbers apiece. It stops
// without notice when the room is used up.
s32 D_BTLWK_GetRefLJmp(u32* out, s32 room, s32 lmap, s32 x, s32 y) {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  s32 k = 0;
  for (s32 i = 0; w && i < w->refLJmpNum && k < room; ++i) {
    const BtlRefLJmp& r = w->refLJmp[i];
    if (r.dstLmap != lmap || r.dstX != x || r.dstY != y) continue;
    bool seen = false;
    for (s32 j = 0; j < k; ++j) seen = seen || (out[3 * j] == r.srcLmap && out[3 * j + 1] == r.srcX && out[3 * j + 2] == r.srcY);
    if (seen) continue;
    out[3 * k] = r.srcLmap, out[3 * k + 1] = r.srcX, out[3 * k + 2] = r.srcY;
    ++k;
  }
  return k;
}

s32 D_BTLWK_GetRefLJmp2(u32* out, s32 room, s32 lmap, s32 x, s32 y) {
  if (room <= 0) return 0;
  // One place is held back, so the cell itself always fits. With room for 32, at most 31 sources
  // come from the table.
  const s32 k = D_BTLWK_GetRefLJmp(out, room - 1, lmap, x, y);
  out[3 * k] = u32(lmap), out[3 * k + 1] = u32(x), out[3 * k + 2] = u32(y);
  return k + 1;
}

// ---- the turn process ----

namespace {

BtlWork* g_live_btlwk;

// Called when the process goes. The jobs end first because the worker uses the seeds, the log and
// the targets' fields; then the work's contents are freed, and last the work. Clearing data makes
// a second call do nothing.
void btlwk_destroy(ProcessRecord* self) {
  auto* w = static_cast<BtlWork*>(self->data);
  if (!w) return;
  if (g_live_btlwk == w) g_live_btlwk = nullptr;
  D_BTLWK_DropJobs(w);
  St_SetExist(0, 0);
  D_BTLWK_SweepWork(w);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

// Ends all field jobs and leaves no target pointing at one, so the fields can be released
// afterwards.
void D_BTLWK_DropJobs(BtlWork* w) {
  if (!w) return;
  // Jobs still listed go with the thread; a finished one no owner took back goes here.
  if (BtlCtlWork* c = D_BTLCTL_GetCtlWork())
    for (BtlTargetNode* n = c->head->next; n != c->tail; n = n->next) {
      BtlTarget* t = n->target;
      if (t->job && !D_BJCTL_ExistJob(w->jobCtl, t->job)) D_BJCTL_ReleaseJob(t->job);
      t->job = nullptr;
      t->flags &= ~BTLTRG_JOB;
    }
  D_BJCTL_TerminateThread(w->jobCtl);
  w->jobCtl = nullptr;
}

// Builds the work, the worker thread and the process in this order and undoes them if the process
// cannot be made. From then on the process owns the work, and btlwk_destroy frees it.
ProcessRecord* D_BTLWK_StartProc(ProcessRecord* parent) {
  auto* w = static_cast<BtlWork*>(custom_calloc(1, sizeof(BtlWork), MEM_CATEGORY_GAME, "d_btlwk", __LINE__));
  if (!w) return nullptr;
  if (!D_BTLWK_InitWork(w)) {
    std::printf("btlwk: no board for the battle.\n");
    custom_free(w);
    return nullptr;
  }
  w->jobCtl = D_BJCTL_StartThread();
  if (!w->jobCtl) std::printf("btlwk: no job thread; fields are computed in the frame.\n");
  ProcessRecord* p = regProcess__(parent, 10, "D_BTLWK", D_BTLWK_Proc, btlwk_destroy, w);
  if (!p) {
    D_BJCTL_TerminateThread(w->jobCtl);
    D_BTLWK_SweepWork(w);
    custom_free(w);
    return nullptr;
  }
  g_live_btlwk = w;
  return p;
}

BtlWork* D_BTLWK_LiveWork() { return g_live_btlwk; }

// ---- the jobs of the fields ----

namespace {

void register_field_job(BtlTarget* t, BtlWork* w, void (*func)(u32), const char* name, s32 priority) {
  if (!w->jobCtl) {
    // Without a worker the job is done at once, so the field is never left behind.
    func(u32(uintptr_t(t)));
    return;
  }
  t->job = D_BJCTL_RegisterJob(w->jobCtl, priority, func, u32(uintptr_t(t)), name);
  // The flag is set only when a job really exists, so a clear flag after the call tells the caller
  // that it was refused or already done at once.
  if (t->job) t->flags |= BTLTRG_JOB;
}

}  // namespace

// Called for targets on the field from the turn process, and does one thing per call: take back a
// finished job, start a fresh computation, or start an update from the log. A target thus has at
// most one job.
void D_BTLWK_BackgroundJobProc(BtlTarget* t) {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  if (!w || !t || !t->field) return;
  if (t->flags & BTLTRG_JOB) {
    // A running job belongs to the worker until it is done: it is never freed or reset under it.
    if (t->job && t->job->state != BTLJOB_DONE) return;
    D_BJCTL_ReleaseJob(t->job);
    t->job = nullptr;
    // The finished job may have moved this target's lastTrans on, so this is the moment when old
    // entries can become free.
    D_BTLWK_ReleaseTransLogs();
    t->flags &= ~BTLTRG_JOB;
    return;
  }
  if (t->flags & BTLTRG_RECALC) {
    // Cleared before the job starts, so a request made while the job runs is kept and served after
    // it.
    t->flags &= ~BTLTRG_RECALC;
    D_BTLWK_ResetTargetField(t);
    // The reset has just marked the bodies where they stand now, so the older entries are already
    // in the field and must not be applied again.
    t->lastTrans = D_BTLWK_GetLastTrans();
    char name[12];
    std::snprintf(name, sizeof name, "%03d:EMFCAL", t->id);
    register_field_job(t, w, D_BTLWK_CalculateTargetField, name, t->type == BTLTRG_HERO ? 1 : 2);
    if (!(t->flags & BTLTRG_JOB) && w->jobCtl) t->flags |= BTLTRG_RECALC;  // no memory: asked again next frame
    return;
  }
  // If no job can be had, nothing is lost: the entry is still ahead of lastTrans and the next call
  // tries again.
  if ((t->flags & BTLTRG_FOLLOW_LOG) && t->lastTrans && t->lastTrans->next) {
    char name[12];
    std::snprintf(name, sizeof name, "%03d:EMFUP", t->id);
    register_field_job(t, w, D_BTLWK_UpdateTargetField, name, 2);
  }
}

// Starts the hero's new field in this call instead of waiting for the turn process. A job that is
// not running is withdrawn from the list before it is released, since its answer would be for the
// old cell.
void D_BTLWK_ReqUpdateHeroField() {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  BtlTarget* hero = c ? c->hero : nullptr;
  if (!w || !hero || !hero->field) return;
  if (hero->flags & BTLTRG_JOB) {
    if (hero->job && hero->job->state == BTLJOB_RUNNING) {
      // The worker still writes this field: the new computation follows once it is done.
      hero->flags |= BTLTRG_RECALC;
      return;
    }
    D_BJCTL_Remove(w->jobCtl, hero->job);
    D_BJCTL_ReleaseJob(hero->job);
    hero->job = nullptr;
    hero->flags &= ~BTLTRG_JOB;
  }
  D_BTLWK_ResetTargetField(hero);
  hero->lastTrans = D_BTLWK_GetLastTrans();
  // This computation also answers any recalculation asked for earlier.
  hero->flags &= ~BTLTRG_RECALC;
  register_field_job(hero, w, D_BTLWK_CalculateTargetField, "ACTSET", 1);
}

s32 D_BTLWK_SyncUpdateHeroField() { return 0; }

// ---- the turn state machine ----

namespace {

BtlCtlWork* ctl() { return D_BTLCTL_GetCtlWork(); }
BtlTarget* hero_target() { return ctl() ? ctl()->hero : nullptr; }
ProcessRecord* turn_proc() { return ctl() ? ctl()->btlWk : nullptr; }

// The next node is read before fn runs, so fn may take the target it is given out of the list.
template <typename Fn>
void each_target(Fn fn) {
  BtlCtlWork* c = ctl();
  if (!c) return;
  for (BtlTargetNode* n = c->head->next; n != c->tail;) {
    BtlTargetNode* next = n->next;
    fn(n->target);
    n = next;
  }
}

// A null process counts as ended, so a process that could not be started never holds up a wait.
bool ended(ProcessRecord* p) { return !p || !existProcess(p) || getProcessStat(p) == PROC_STATE_ENDING; }

// The trap rooms' effect processes, by their number.
struct TrapEffectFns {
  s32 no;
  ProcessRecord* (*create)(ProcessRecord*);
  s32 (*sync)(ProcessRecord*);
  s32 (*fire)(ProcessRecord*);
};
// The leading 1 keeps numbers such as 08 from being read as octal: 08 becomes 108 - 100, which is
// 8.
#define TRAP_FNS(nn) {1##nn - 100, k_createTrapEffect##nn, k_trapEffect##nn##_sync, k_trapEffect##nn}
const TrapEffectFns kTrapFns[] = {TRAP_FNS(00), TRAP_FNS(03), TRAP_FNS(04), TRAP_FNS(06), TRAP_FNS(08),
                                  TRAP_FNS(09), TRAP_FNS(10), TRAP_FNS(12), TRAP_FNS(13), TRAP_FNS(14),
                                  TRAP_FNS(15), TRAP_FNS(16), TRAP_FNS(17), TRAP_FNS(19)};
#undef TRAP_FNS
const TrapEffectFns* trap_fns(s32 no) {
  for (const TrapEffectFns& f : kTrapFns)
    if (f.no == no) return &f;
  return nullptr;
}

// Each room's effects in their handles, and its counter's start.
struct RoomConfig {
  s32 effects[7];
  s32 count;  // of effects
  s32 counter;
};
// The battle's kind is the index. Position i of effects belongs to trapEffect[i] in the work, so
// in room 8 handle 0 is effect 04 and handle 1 is effect 12. Room 0 has no effects: it is the
// battle with enemy turns.
const RoomConfig kRooms[9] = {
    {{}, 0, 0},        {{0}, 1, 3},  {{9}, 1, 6},  {{6}, 1, 5},
    {{10}, 1, 0},      {{8}, 1, 3},  {{3}, 1, 0},  {{19}, 1, 0},
    {{4, 12, 13, 14, 15, 16, 17}, 7, 0},
};

// A kind outside 0 to 8, or no battle at all, counts as 0 and keeps the index into kRooms in
// range.
s32 kind_of() {
  const s32 k = ctl() ? ctl()->kind : 0;
  return k >= 0 && k <= 8 ? k : 0;
}

// Handle i of the room fired, or its readiness.
s32 fire(BtlWork* w, s32 i) {
  const TrapEffectFns* f = trap_fns(kRooms[kind_of()].effects[i]);
  return f && w->trapEffect[i] ? f->fire(w->trapEffect[i]) : 0;
}
bool ready(BtlWork* w, s32 i) {
  const TrapEffectFns* f = trap_fns(kRooms[kind_of()].effects[i]);
  // An effect that is missing counts as ready, while fire gives 0 for it, so the states waiting on
  // all_ready cannot hang on it.
  return !f || !w->trapEffect[i] || f->sync(w->trapEffect[i]) != 0;
}
bool all_ready(BtlWork* w) {
  for (s32 i = 0; i < kRooms[kind_of()].count; ++i)
    if (!ready(w, i)) return false;
  return true;
}

void set_phase(u32 phase) {
  if (ctl()) ctl()->phase = phase;
}

void banner(BtlWork* w, s32 kind, s32 index) {
  // The flag holds up the states that wait for the banner, and D_BTLWK_Proc clears it once the
  // banner's process has ended.
  w->banner = startM_BtlEffDraw(turn_proc(), kind, index);
  w->flags |= BTLWK_BANNER;
}

bool banner_waits(const BtlWork* w) { return (w->flags & BTLWK_BANNER) != 0; }

void enemies_full_ap() {
  each_target([](BtlTarget* t) {
    if (t->type == BTLTRG_ENEMY) D_BTLTRG_SetAp(t, D_BTLTRG_GetMaxAp(t));
  });
}

void start_shift_hero(BtlWork* w);
void start_shift_enemy(BtlWork* w, s32 step);
void start_enemy_turn(BtlWork* w);
void shift_next_turn(BtlWork* w);

// Runs in pieces: state 0 creates the room's effects and the banner, state 1 fires and triggers
// the skills once they are loaded, and any other state goes on to the hero's shift.
void intro(BtlWork* w) {
  const s32 kind = kind_of();
  switch (w->state) {
    case 0: {
      set_phase(0);
      const RoomConfig& room = kRooms[kind];
      for (s32 i = 0; i < room.count; ++i)
        if (const TrapEffectFns* f = trap_fns(room.effects[i])) w->trapEffect[i] = f->create(turn_proc());
      w->trapCount = room.counter;
      banner(w, 0, D_BTLCTL_ExistEnemy() ? 0 : 1);
      D_BDYCTL_LoadSkill_StartBattle();
      w->state = 1;
      return;
    }
    case 1:
      if (kind == 1 || kind == 4 || kind == 6 || kind == 7) fire(w, 0);
      D_BDYCTL_RegisterSkillTrigger(0);
      if (D_BDYCTL_SyncStack()) {
        w->state = 2;
        return;
      }
      [[fallthrough]];
    default:
      D_BDYCTL_LoadSkill_Intro();
      // The state is 1 or 2 here, which start_shift_hero does not know as a resume point, so it
      // begins at its top.
      start_shift_hero(w);
  }
}

// The hero starts his move with full AP and nothing counted as used, which keeps apUsed in step
// with a field that also starts from the full AP.
void start_hero_move(BtlWork* w) {
  set_phase(2);
  D_CMDPNL_EnableExternalControl2();
  if (BtlTarget* h = hero_target()) D_BTLTRG_SetAp(h, St_GetPcNowMaxAp());
  w->apUsed = 0;
  D_CMDPNL_UpdatePanelStat();
  D_CMDPNL_Update();
  w->cmdIco = D_CMDICO_StartProc(turn_proc(), 0);
  each_target([](BtlTarget* t) {
    if (t->type == BTLTRG_ENEMY) static_cast<BtlEnemyWork*>(t->typeWork)->flags |= BTLEN_VOICES;
  });
  w->state = 7;
}

void start_shift_hero(BtlWork* w) {
  // The state is the point to resume from. Where a load or the skill stack is busy, the next state
  // is stored and dispatch calls again when the wait is over; otherwise the cases fall through
  // within one call.
  switch (w->state) {
    default:
      set_phase(1);
      banner(w, 1, 0);
      w->state = 3;
      return;
    case 3:
      D_BDYCTL_LoadSkill_StartShiftHero();
      if (D_BDYCTL_SyncLoad()) {
        w->state = 4;
        return;
      }
      [[fallthrough]];
    case 4:
      D_BDYCTL_RegisterSkillTrigger(1);
      if (D_BDYCTL_SyncStack()) {
        w->state = 5;
        return;
      }
      [[fallthrough]];
    case 5:
      D_BDYCTL_ReleaseSkill_StartShiftHero();
      D_BDYCTL_LoadSkill_StartShiftHero2();
      if (D_BDYCTL_SyncLoad()) {
        w->state = 6;
        return;
      }
      [[fallthrough]];
    case 6: start_hero_move(w);
  }
}

bool enemy_next_to_hero() {
  BtlTarget* h = hero_target();
  if (!h) return false;
  for (s32 d = 0; d < 4; ++d) {
    BtlCellPosition p{h->lmap, h->x + BTL_DIR_X[d], h->y + BTL_DIR_Y[d]};
    if (!D_BTLCTL_GetRegularCellPosition(&p)) continue;
    const BtlTarget* t = D_BTLCTL_SearchTargetPosition(p.lmap, p.x, p.y);
    if (t && t->type == BTLTRG_ENEMY) return true;
  }
  return false;
}

void trap_room_damage(s32 kind) {
  // Steam and the two poisons of the rooms.
  if (kind == 4) D_BTLTRG_TrapDamage_Steam();
  else if (kind == 6) D_BTLTRG_TrapDamage_Poison();
  else D_BTLTRG_TrapDamage_Poison2();
}

// The steps of the enemy shift, from `step` on (1-9).
void start_shift_enemy(BtlWork* w, s32 step) {
  // The step says where to go on, while w->state records what is being waited for. Dispatch maps
  // one to the other: states 8 and 9 go on at step 2, 10 at 3, 11 at 4, 12 at 5, 13 at 6, 16 at 7,
  // 14 at 8 and 15 at 9.
  const s32 kind = kind_of();
  BtlTarget* hero = hero_target();
  set_phase(3);
  switch (step) {
    case 1:
      D_BDYCTL_ReleaseSkill_StartShiftEnemy();
      D_BDYCTL_LoadSkill_StartShiftEnemy();
      if (D_BDYCTL_SyncLoad()) {
        w->state = 9;
        return;
      }
      D_BDYCTL_RegisterSkillTrigger(2);
      if (D_BDYCTL_SyncStack()) {
        w->state = 8;
        return;
      }
      [[fallthrough]];
    case 2: {
      bool damaged = false;
      each_target([&](BtlTarget* t) {
        // Enemies of type 5 that carry status 0x100 take damage here, and the shift waits in state
        // 10 until the targets are stable again.
        if (t->type != BTLTRG_ENEMY || EnemyTbl[D_BTLTRG_GetEnemyKind(t)].type != 5 || !(t->status & 0x100)) return;
        D_BTLTRG_Damage(t, 9, 0x100);
        D_BTLTRG_RequestAction(t, BTLACT_EFFECT, nullptr, 0);
        damaged = true;
      });
      if (damaged) {
        w->state = 10;
        return;
      }
    }
      [[fallthrough]];
    case 3:
      if (CheckEquipItem_Action(55) && enemy_next_to_hero()) {
        w->equipProc = D_BTLPROC_StartProc(2);
        w->state = 11;
        return;
      }
      [[fallthrough]];
    case 4:
      if (hero && hero->hp < St_GetMaxHp(0) && CheckEquipItem_Action(56)) {
        w->equipProc = D_BTLPROC_StartProc(3);
        w->state = 12;
        return;
      }
      [[fallthrough]];
    case 5:
      // Status 0x400 is tested first, so a hero with both bits gets a single process.
      // D_BTLWK_HeroStatusDamage passes on both bits, so neither is lost.
      if (hero && (hero->status & 0x400)) {
        w->state = 13;
        w->equipProc = D_BTLPROC_StartProc(0);
        D_BTLPROC_StartWork(w->equipProc, D_BTLWK_HeroStatusDamage);
        return;
      }
      if (hero && (hero->status & 0x800)) {
        w->state = 13;
        w->equipProc = D_BTLPROC_StartProc(1);
        D_BTLPROC_StartWork(w->equipProc, D_BTLWK_HeroStatusDamage);
        return;
      }
      [[fallthrough]];
    case 6:
      D_BTLTRG_UpdateTargetStatus(hero);
      w->flags |= BTLWK_SHIFT_SCRIPT;
      D_BTLCTL_RunAdventureScript();
      if (ctl()->flags & BTLCTL_ADV_SCRIPT) {
        // The flag stays while the script runs on, so its turn-end tests see the hero's turn end.
        w->state = 16;
        return;
      }
      w->flags &= ~BTLWK_SHIFT_SCRIPT;
      [[fallthrough]];
    case 7:
      D_BDYCTL_LoadSkill_ShiftEnemyTurn();
      if (D_BDYCTL_SyncLoad()) {
        w->state = 14;
        return;
      }
      [[fallthrough]];
    case 8:
      switch (kind) {
        case 1:
          // The counter starts at 3, so two shifts pass by and the third, reaching 0, fires the
          // effect. The effect's answer then chooses between state 23, which sets the dungeon's
          // status, and state 24, which ends the battle.
          if (--w->trapCount <= 0) {
            w->trapCount = 0;
            w->state = fire(w, 0) == 0 ? 23 : 24;
            return;
          }
          break;
        case 2:
          fire(w, 0);
          --w->trapCount;
          std::printf("trap_count: %d\n", w->trapCount);
          // The effect fires on every shift. From 6, five shifts wait in state 15 and go on to the
          // next turn; the sixth goes to 23.
          w->state = w->trapCount > 0 ? 15 : 23;
          return;
        case 4:
        case 6:
        case 7:
          trap_room_damage(kind);
          w->state = 15;
          return;
        case 5:
          // The AP display's update is stopped for the length of the effect; step 9 lets it run
          // again.
          D_UPSTAT_StopApUpdate();
          fire(w, 0);
          --w->trapCount;
          w->state = w->trapCount > 0 ? 15 : 23;
          return;
        default: break;
      }
      [[fallthrough]];
    default:
      // Kinds 0 and 8 announce the other side's turn and kind 3 goes there without a banner. The
      // remaining rooms have no such turn and start the next one directly.
      switch (kind) {
        case 0:
        case 8:
          banner(w, 1, 1);
          w->state = 17;
          return;
        case 3: w->state = 17; return;
        case 5: D_UPSTAT_RegainApUpdate(); shift_next_turn(w); return;
        default: shift_next_turn(w); return;
      }
  }
}

void start_enemy_turn(BtlWork* w) {
  // Coming from state 17 it starts at the top, where the enemies get their full AP before any
  // skill is loaded or triggered. States 18 and 19 resume behind the load and behind the skill
  // stack.
  switch (w->state) {
    default:
      enemies_full_ap();
      D_BDYCTL_LoadSkill_StartEnemyTurn();
      if (D_BDYCTL_SyncLoad()) {
        w->state = 18;
        return;
      }
      [[fallthrough]];
    case 18:
      D_BDYCTL_RegisterSkillTrigger(3);
      if (D_BDYCTL_SyncStack()) {
        w->state = 19;
        return;
      }
      [[fallthrough]];
    case 19:
      D_BDYCTL_ReleaseSkill_StartEnemyTurn();
      ctl()->skillBits &= ~1u;
      D_BDYCTL_ReleaseSkill_StartEnemyMove();
      set_phase(4);
      w->turnProc = D_TRNEM_StartProc(turn_proc());
      w->state = 20;
  }
}

void start_trap_move(BtlWork* w) {
  set_phase(5);
  w->turnProc = D_TRNTR_StartProc(turn_proc());
  std::printf("start trap move.\n");
  w->state = 21;
}

void shift_next_turn(BtlWork* w) {
  // State 22 means that the turn's script has already run and ended. Starting it again would keep
  // the turn from ever changing.
  if (w->state != 22) {
    w->flags |= BTLWK_TURN_SCRIPT;
    D_BTLCTL_RunAdventureScript();
    if (ctl()->flags & BTLCTL_ADV_SCRIPT) {
      w->state = 22;
      return;
    }
  }
  w->flags &= ~BTLWK_TURN_SCRIPT;
  D_BDYCTL_ReleaseSkill_ShiftNextTurn();
  ctl()->skillBits &= ~2u;
  ++w->turnCount;
  w->kills = 0;
  w->state = 0xFF;  // the hero shift from its top
  start_shift_hero(w);
}

void burners(BtlWork* w) {
  // Effect 04 and 17 every time; 13 and 15 on even turns, 12, 14 and 16 on odd ones.
  fire(w, 0);
  // The counter starts at 0, so the first turn fires handles 2 and 4, effects 13 and 15. The next
  // turn fires handles 1, 3 and 5, effects 12, 14 and 16.
  if (w->trapCount & 1) fire(w, 1), fire(w, 3), fire(w, 5);
  else fire(w, 2), fire(w, 4);
  fire(w, 6);
  ++w->trapCount;
  w->state = 20;
}

void kill_main_effect(BtlWork* w) {
  killProcess(w->trapEffect[0]);
  w->trapEffect[0] = nullptr;
}

void dispatch(BtlWork* w) {
  const s32 kind = kind_of();
  // A dead hero holds several of the waits below, so the turn does not go on over him.
  const bool dead = D_BTLCTL_HeroIsDead() != 0;
  // A state that is still waiting returns without changing anything and is tested again on the
  // next step. When its wait is over it calls the start function that carries on from there.
  switch (w->state) {
    case 1:
      if (banner_waits(w) || D_BDYCTL_SyncLoad() || !all_ready(w)) return;
      intro(w);
      return;
    case 2:
      if (D_BDYCTL_SyncStack()) return;
      intro(w);
      return;
    case 3:
      if (banner_waits(w)) return;
      start_shift_hero(w);
      return;
    case 4:
    case 6:
      if (D_BDYCTL_SyncLoad()) return;
      start_shift_hero(w);
      return;
    case 5:
      if (D_BDYCTL_SyncStack()) return;
      start_shift_hero(w);
      return;
    // The state stays 7 for as long as the hero moves; D_BTLWK_EndHeroMove is what leaves it.
    case 7: D_BTLWK_Move(); return;
    case 8:
      if (D_BDYCTL_SyncStack() || !D_BTLCTL_IsStableTargets()) return;
      start_shift_enemy(w, 2);
      return;
    case 9:
      if (D_BDYCTL_SyncLoad()) return;
      D_BDYCTL_RegisterSkillTrigger(2);
      if (D_BDYCTL_SyncStack()) {
        w->state = 8;
        return;
      }
      start_shift_enemy(w, 2);
      return;
    case 10:
      if (!D_BTLCTL_IsStableTargets()) return;
      start_shift_enemy(w, 3);
      return;
    case 11:
    case 12:
      if (existProcess(w->equipProc)) return;
      w->equipProc = nullptr;
      // The state has not changed since the process started, so it still tells which of the two
      // pieces of equipment was at work.
      start_shift_enemy(w, w->state == 11 ? 4 : 5);
      return;
    case 13:
      if ((w->equipProc && existProcess(w->equipProc)) || D_BDYCTL_SyncStack() || dead) return;
      w->equipProc = nullptr;
      start_shift_enemy(w, 6);
      return;
    case 14:
      if (D_BDYCTL_SyncLoad()) return;
      start_shift_enemy(w, 8);
      return;
    case 15:
      if (kind == 2 && !ready(w, 0)) return;
      if ((kind == 4 || kind == 6 || kind == 7) && (D_EFFHERO_Sync() || dead)) return;
      if (kind == 5 && !ready(w, 0)) return;
      start_shift_enemy(w, 9);
      return;
    case 16:
      // No test is needed here, since D_BTLWK_Proc does not come to dispatch while the adventure
      // script runs.
      w->flags &= ~BTLWK_SHIFT_SCRIPT;
      start_shift_enemy(w, 7);
      return;
    case 17:
      if (kind == 0) {
        if (banner_waits(w) || D_BDYCTL_SyncLoad()) return;
        start_enemy_turn(w);
      } else if (kind == 8) {
        if (banner_waits(w)) return;
        burners(w);
      } else if (kind == 3) {
        fire(w, 0);
        --w->trapCount;
        // From a counter of 5, four turns go on through state 20 and the fifth ends in 23.
        w->state = w->trapCount > 0 ? 20 : 23;
      }
      return;
    case 18:
      if (D_BDYCTL_SyncLoad()) return;
      start_enemy_turn(w);
      return;
    case 19:
      if (D_BDYCTL_SyncStack()) return;
      start_enemy_turn(w);
      return;
    case 20:
      if (kind == 0) {
        if (D_BDYCTL_SyncStack() || !ended(w->turnProc) || dead) return;
        w->turnProc = nullptr;
        std::printf("+-----------------------------------------------------------------+\n");
        // The enemies' AP is filled again after their turn, before the traps move or the next turn
        // starts.
        enemies_full_ap();
        if (D_BTLCTL_ExistTrap()) start_trap_move(w);
        else shift_next_turn(w);
      } else if (kind == 8) {
        if (!all_ready(w) || (hero_target() && D_BTLTRG_SyncAction(hero_target())) || dead) return;
        shift_next_turn(w);
      } else if (kind == 3) {
        if (!ready(w, 0)) return;
        shift_next_turn(w);
      }
      return;
    case 21:
      if (!ended(w->turnProc) || dead) return;
      w->turnProc = nullptr;
      shift_next_turn(w);
      return;
    case 22:
      if (ctl()->flags & BTLCTL_ADV_SCRIPT) return;
      w->flags &= ~BTLWK_TURN_SCRIPT;
      shift_next_turn(w);
      return;
    case 23:
      if (kind == 8) {
        VOST_ASSERT_FAIL();
        return;
      }
      if (kind == 0 || !w->trapEffect[0] || !ready(w, 0)) return;
      kill_main_effect(w);
      k_dngeonSetStatus(4);
      return;
    case 24:
      if (kind == 8) {
        VOST_ASSERT_FAIL();
        return;
      }
      if (kind == 0 || !ready(w, 0)) return;
      kill_main_effect(w);
      D_BTLCTL_EndBattle();
      return;
    default: return;
  }
}

}  // namespace

ProcWord D_BTLWK_Proc(ProcessRecord* self) {
  auto* w = static_cast<BtlWork*>(self->data);
  BtlCtlWork* c = ctl();
  if (!w || !c) return PROC_CONTINUE;
  // Done before any of the returns below, so a banner that has ended is let go even while the
  // battle is held up.
  if ((w->flags & BTLWK_BANNER) && ended(w->banner)) {
    w->banner = nullptr;
    w->flags &= ~BTLWK_BANNER;
  }
  bool waiting = false;
  // While an enemy is still busy nothing else runs in this step: no field jobs are started or
  // taken back, and the turn does not move on.
  each_target([&](BtlTarget* t) { waiting = waiting || (t->type == BTLTRG_ENEMY && D_BTLTRG_Sync(t)); });
  if (waiting) return PROC_CONTINUE;
  if (!(c->flags & BTLCTL_RUNNING) || c->btlWk != self) {
    // Between the battle's end and this process's end nothing of the battle is left to step.
    VOST_ASSERT_FAIL();
    return PROC_CONTINUE;
  }
  // Comes before the script's return, so the fields keep up with the log while an adventure script
  // is running.
  each_target([](BtlTarget* t) {
    if (t->flags & BTLTRG_ON_FIELD) D_BTLWK_BackgroundJobProc(t);
  });
  if (c->flags & BTLCTL_ADV_SCRIPT) return PROC_CONTINUE;
  if (w->questEffect && !(w->flags & BTLWK_QUEST_SYNC)) {
    // The quest effect is waited for once; after that the flag spares the test for the rest of the
    // battle.
    if (!k_questEffectSync(w->questEffect)) return PROC_CONTINUE;
    w->flags |= BTLWK_QUEST_SYNC;
  }
  dispatch(w);
  return PROC_CONTINUE;
}

// Expects the turn process to exist already, as its work is used. The intro's first piece runs
// within this call, and later steps continue from the state it leaves.
void D_BTLWK_StartBattle() {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  BtlTarget* hero = hero_target();
  if (!w || !hero) return;
  D_BTLTRG_SetAp(hero, St_GetPcNowMaxAp());
  D_BTLTRG_ReCalculateField(hero);
  w->turnCount = 0;
  w->kills = 0;
  D_CMDPNL_DisableExternalControl2();
  w->affect[0] = w->affect[1] = 0;
  bool quest = false;
  each_target([&](BtlTarget* t) { quest = quest || (t->flags & BTLTRG_QUEST); });
  if (quest) w->questEffect = k_createQuestEffect(turn_proc(), hero->lmap, hero->x, hero->y);
  w->state = 0;
  intro(w);
}

void D_BTLWK_EndBattle(ProcessRecord* turn) {
  auto* w = turn ? static_cast<BtlWork*>(turn->data) : nullptr;
  if (w) {
    // The worker stops before the process is killed, so no job writes into a field or reads the
    // log while they are being released.
    D_BJCTL_TerminateThread(w->jobCtl);
    w->jobCtl = nullptr;
  }
  if (BtlCtlWork* c = ctl()) {
    if (c->btlWk) killProcess(c->btlWk);
    c->btlWk = nullptr;
  }
}

void D_BTLWK_EndHeroMove() {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  BtlTarget* hero = hero_target();
  // Outside the hero's own move the call does nothing, so a second request cannot start the enemy
  // shift twice.
  if (!w || !hero || w->state != 7) return;
  // The hero's cells went out of the log when its turn started; only then do they come back.
  if (w->flags & BTLWK_TURN_STARTED) D_BTLWK_MoveEnd(hero);
  else D_BTLTRG_ReCalculateField(hero);
  w->flags &= ~BTLWK_TURN_STARTED;
  w->apUsed = 0;
  if (w->cmdIco) killProcess(w->cmdIco);
  w->cmdIco = nullptr;
  D_CMDPNL_DisableExternalControl2();
  start_shift_enemy(w, 1);
}

// Rooms 2, 3 and 5 reset their effect and go to state 24, which waits for it to finish before the
// battle ends. The other rooms end the battle at once; kind 0 has no trap to cancel and asserts.
void D_BTLWK_CanselTrap() {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  if (!w) return;
  switch (kind_of()) {
    case 0: VOST_ASSERT_FAIL(); return;
    case 2: k_trapEffect09_reset(w->trapEffect[0]); w->state = 24; return;
    case 3: k_trapEffect06_reset(w->trapEffect[0]); w->state = 24; return;
    case 5: k_trapEffect08_reset(w->trapEffect[0]); w->state = 24; return;
    default: D_BTLCTL_EndBattle(); return;
  }
}

// Returns 1 only for a battle of kind 0 with neither enemies nor traps left. The released flag is
// cleared on each call, so D_BTLWK_SyncEndCheck afterwards reports a release that came later.
s32 D_BTLWK_EndCheck() {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  if (!w) return 0;
  w->flags &= ~BTLWK_RELEASED;
  return kind_of() == 0 && !D_BTLCTL_ExistEnemy() && !D_BTLCTL_ExistTrap() ? 1 : 0;
}

s32 D_BTLWK_SyncEndCheck() {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  return w ? s32(w->flags & BTLWK_RELEASED) : 0;
}

s32 D_BTLWK_SyncEnemy() {
  return ctl() && !D_BTLACT_IsEmptyExec(static_cast<const BtlActExec*>(ctl()->actQueue)) ? 1 : 0;
}

ProcessRecord* D_BTLWK_GetProcess() { return turn_proc(); }

void D_BTLWK_RefreshEnemyGauge() {
  BtlCtlWork* c = ctl();
  if (!c) return;
  for (BtlTargetNode* n = c->head->next; n != c->tail; n = n->next) {
    BtlTarget* t = n->target;
    auto* ew = t->type == BTLTRG_ENEMY ? static_cast<BtlEnemyWork*>(t->typeWork) : nullptr;
    // Dying enemies and those whose gauge process is gone are passed over, since there is no gauge
    // to change.
    if (!ew || (t->flags & BTLTRG_DYING) || !ew->gauge || !existProcess(ew->gauge)) continue;
    const s32 level = GetPDAEnmHpDispId(ew->kind);
    M_DvlDat_ChgDispId(ew->gauge, level < 0 ? 0 : level);
  }
}

// Gives the same start values as D_BTLWK_CalculateTargetField, so subtracting a field price from
// this gives the cost of getting there. The two must be changed together.
s32 D_BTLWK_GetCalAp(const BtlTarget* t) {
  if (!t) return 0;
  if (t->type == BTLTRG_HERO) return St_GetPcNowMaxAp();
  if (t->type == BTLTRG_ENEMY) return EnemyTbl[D_BTLTRG_GetEnemyKind(t)].baseAp;
  return 0;
}

void D_BTLWK_HeroStatusDamage() {
  BtlTarget* hero = hero_target();
  if (!hero) return;
  D_BTLTRG_Damage(hero, 9, hero->status & 0xC00);
  if (hero->flags & BTLTRG_DYING) D_EFFHERO_SendDieSignal();
}

// ---- the hero's turn ----

namespace {

// The action the held buttons ask for, or -1.
s32 decode_pad() {
  // Up wins over all other directions, then down, then left. Left alone asks for a turn to the
  // left; with R2 held it asks for a step to the left.
  const u16 held = padinfo[0].held;
  if (!(held & (PAD_UP | PAD_DOWN | PAD_LEFT | PAD_RIGHT))) return -1;
  if (held & PAD_UP) return BTLACT_FORWARD;
  if (!(held & PAD_R2)) return held & PAD_DOWN ? BTLACT_TURN_BACK : held & PAD_LEFT ? BTLACT_TURN_LEFT : BTLACT_TURN_RIGHT;
  return held & PAD_DOWN ? BTLACT_BACK : held & PAD_LEFT ? BTLACT_LEFT : BTLACT_RIGHT;
}

void request_from_pad(BtlTarget* hero) {
  const s32 kind = decode_pad();
  if (kind < 0) return;
  if (D_BTLTRG_PossibleAction(hero, kind)) D_BTLTRG_RequestAction(hero, kind, D_BTLWK_MoveChainCallBack, 0);
  else std::printf("can't move\n");
}

void save_start_cell(BtlWork* w, const BtlTarget* hero) {
  w->heroStart[0] = hero->lmap, w->heroStart[1] = hero->x, w->heroStart[2] = hero->y, w->heroStart[3] = hero->dir;
}

}  // namespace

void D_BTLWK_Move() {
  BtlCtlWork* c = ctl();
  BtlWork* w = D_BTLCTL_GetBtlWork();
  BtlTarget* hero = hero_target();
  if (!c || !w || !hero || (c->flags & BTLCTL_PAUSED)) return;
  if (padinfo[0].pressed & PAD_START) k_switchGoggle(0);
  // A job that is still catching up with the log leaves the hero's prices out of date, so no new
  // action starts until it has.
  if ((hero->flags & BTLTRG_JOB) && hero->lastTrans != D_BTLWK_GetLastTrans()) return;
  // Done once per turn, on the first call that gets this far. The hero's cells leave the log here,
  // and the flag tells D_BTLWK_EndHeroMove to put them back.
  if (!(w->flags & BTLWK_TURN_STARTED)) {
    D_BTLTRG_SetAp(hero, St_GetPcNowMaxAp());
    D_BTLWK_MoveStart(hero);
    save_start_cell(w, hero);
    w->flags |= BTLWK_TURN_STARTED;
  }
  if (hero->flags & BTLTRG_ACTION_REQ) return;
  request_from_pad(hero);
}

// request_from_pad hands this same function on with the next action, so a held button chains one
// action after another. The chain ends when no direction is held, the action is not possible, the
// battle is paused or the state is no longer 7.
void D_BTLWK_MoveChainCallBack(BtlTarget* hero, u32) {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  if (!w || !hero || w->state != 7 || (ctl()->flags & BTLCTL_PAUSED)) return;
  request_from_pad(hero);
}

// ---- the hero's action points ----

void D_BTLWK_HeroMinusAp(s32 ap) {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  BtlTarget* hero = hero_target();
  if (!w || !hero) return;
  // During an item step apUsed is left alone and only a refresh is noted; D_BTLWK_FinishItemWork
  // works out apUsed from the AP that remain.
  if (w->flags & BTLWK_ITEM) w->refresh |= 1;
  else w->apUsed += ap;
  D_BTLTRG_SetAp(hero, s32(hero->ap) - ap);
  D_CMDPNL_UpdatePanelStat();
}

void D_BTLWK_HeroMinusAp2(s32 ap) {
  D_BTLWK_HeroMinusAp(ap);
  D_BTLWK_ResetHeroMove();
}

void D_BTLWK_HeroAddAp(s32 ap) {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  BtlTarget* hero = hero_target();
  if (!w || !hero) return;
  const s32 room = St_GetPcNowMaxAp() - s32(hero->ap);
  // The gain is cut to what fits below the maximum. With a maximum of 100 and 95 AP left, adding
  // 20 gives 5; a hero already above the maximum gains 0.
  if (ap > room) ap = room < 0 ? 0 : room;
  if (w->flags & BTLWK_ITEM) w->refresh |= 1;
  else w->apUsed -= ap;
  D_BTLTRG_SetAp(hero, s32(hero->ap) + ap);
  D_CMDPNL_UpdatePanelStat();
}

void D_BTLWK_ResetHeroMove() {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  BtlTarget* hero = hero_target();
  if (!w || !hero) return;
  const bool home = w->heroStart[0] == hero->lmap && w->heroStart[1] == hero->x && w->heroStart[2] == hero->y &&
                    w->heroStart[3] == hero->dir;
  if (!home) {
    // Turns the cost of the walk so far into used AP. With a full 100 and a field price of 70
    // here, apUsed grows by 30; the new field starts at 100 on this cell, and 100 - 30 again gives
    // 70. It must be read before the field is reset on the next line.
    w->apUsed += D_BTLWK_GetCalAp(hero) - D_BTLTRG_GetApFromField(hero, hero->lmap, hero->x, hero->y, hero->dir);
    D_BTLWK_ReqUpdateHeroField();
  }
  // The cell reached is the new start, so a second call from the same cell and facing adds nothing
  // more.
  save_start_cell(w, hero);
  D_CMDPNL_UpdatePanelStat();
}

void D_BTLWK_ShotWork() { D_BTLWK_ResetHeroMove(); }

void D_BTLWK_UpdateHeroApFromField() {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  BtlTarget* hero = hero_target();
  if (!w || !hero) return;
  // The field knows only the walk from its starting cell, so everything spent otherwise is taken
  // off through apUsed.
  D_BTLTRG_SetAp(hero, D_BTLTRG_GetApFromField(hero, hero->lmap, hero->x, hero->y, hero->dir) - w->apUsed);
}

void D_BTLWK_StartItemWork() {
  BtlWork* w = D_BTLWK_LiveWork();
  if (!w) return;
  w->flags |= BTLWK_ITEM;
  w->itemState = 0;
  w->refresh = 0;
}

void D_BTLWK_FinishItemWork() {
  BtlWork* w = D_BTLWK_LiveWork();
  BtlTarget* hero = hero_target();
  if (!w || !hero) return;
  if (!(w->flags & BTLWK_ITEM)) VOST_ASSERT_FAIL();
  w->flags &= ~BTLWK_ITEM;
  if (!(w->refresh & 1)) return;
  // Taken from the AP themselves, so all costs and cures of the item step are included: with a
  // maximum of 100 and 60 left, 40 are used. The new field then starts from the hero's present
  // cell.
  w->apUsed = St_GetPcNowMaxAp() - s32(hero->ap);
  D_BTLTRG_ReCalculateField(hero);
  D_BTLTRG_CheckItemWork_ChangeHp(hero);
}

// ---- the item step of the command panel ----

void D_BTLWK_StartApCure(s32 amount) {
  D_BTLWK_Calls* calls = D_BTLWK_PendingCalls();
  ++calls->apCure;
  calls->lastApCure = amount;
  BtlWork* w = D_BTLCTL_GetBtlWork();
  BtlTarget* hero = hero_target();
  if (!w || !hero) return;
  if (!(w->flags & BTLWK_ITEM)) VOST_ASSERT_FAIL();
  w->itemState = 1;
  w->cureAmount = amount;
  // Must be saved before D_BTLWK_HeroAddAp cuts the gain at the maximum, because D_BTLWK_UseItem
  // needs the uncut sum.
  w->apBeforeCure = hero->ap;
  D_BTLWK_HeroAddAp(amount);
}

void D_BTLWK_UseItem() {
  ++D_BTLWK_PendingCalls()->useItem;
  BtlWork* w = D_BTLCTL_GetBtlWork();
  BtlTarget* hero = hero_target();
  if (!w || !hero) return;
  if (!(w->flags & BTLWK_ITEM)) VOST_ASSERT_FAIL();
  // An item costs 10; after an AP cure the hero ends at what the cure left minus 10, never above
  // its maximum.
  s32 pay = 10;
  if (w->itemState == 1) {
    const s32 m = D_BTLTRG_GetMaxAp(hero), s = w->apBeforeCure + w->cureAmount;
    // With a maximum of 100, 90 AP before and a cure of 15, the sum is 105 and the hero stands at
    // 100. He pays 100 - 95, so 5, and ends at 95. From 95 with a cure of 20 the result is -5, and
    // nothing is paid.
    if (m <= s) pay = m - (s - 10);
  }
  if (pay > 0) D_BTLWK_HeroMinusAp(pay);
  w->itemState = 0;
  std::printf("btlwk: use item.\n");
}

void D_BTLWK_MoveItem() {
  ++D_BTLWK_PendingCalls()->moveItem;
  if (!D_BTLCTL_GetBtlWork()) return;
  D_BTLWK_HeroMinusAp(30);
  // Moving an item fixes the walk so far: the present cell becomes the new start, with the cost of
  // the way there counted as used.
  D_BTLWK_ResetHeroMove();
}

void D_BTLWK_DropItem() {
  ++D_BTLWK_PendingCalls()->dropItem;
  BtlWork* w = D_BTLCTL_GetBtlWork();
  BtlTarget* hero = hero_target();
  if (!w || !hero) return;
  const s32 m = D_BTLTRG_GetMaxAp(hero);
  // Brings the AP down when they are above the hero's maximum. The refresh is noted in any case,
  // so the end of the item step computes a new field even when no AP changed.
  if (hero->ap > m) D_BTLTRG_SetAp(hero, m);
  w->refresh |= 1;
}
