#include "battle/d_btlwk.h"

#include <cstdint>
#include <initializer_list>
#include <cstdio>

#include "battle/d_bjctl.h"
#include "battle/d_btllog.h"
#include "battle/d_btltrg.h"
#include "battle/pending.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "platform/kernel/kernel.h"
#include "state/vost_dat.h"

namespace {

BtlTarget* target_of(u32 arg) { return reinterpret_cast<BtlTarget*>(uintptr_t(arg)); }

s32 half_of(const BtlTarget* t) { return D_BTLTRG_GetSize(t) / 2; }

bool same(const BtlCellPosition& a, const BtlCellPosition& b) { return a.lmap == b.lmap && a.x == b.x && a.y == b.y; }

BtlReachCell* field_cell(const BtlTarget* t, const BtlCellPosition& p) { return D_BTLFLD_GetCell(t->field, p.lmap, p.x, p.y); }

Hit2DCell* hit_cell(const BtlCellPosition& p) {
  if (p.lmap < 0 || p.lmap > 0xFFFF || p.x < 0 || p.x > 0xFFFF || p.y < 0 || p.y > 0xFFFF) return nullptr;
  return k_hit2dGetHitCell(u16(p.lmap), u16(p.x), u16(p.y));
}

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

void D_BTLWK_SweepWork(BtlWork* w) {
  D_BTLFLD_SweepSeedControl(&w->seed);
  D_BTLWK_SweepRefLJmp(w);
  while (w->log) D_BTLWK_RemoveTransHead(w);
}

// ---- the transfer log ----

s32 D_BTLWK_RegisterTrans_(s32 type, u16 lmap, u16 x, u16 y) {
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
  auto record = [&](s32 cx, s32 cy) {
    BtlCellPosition p{lmap, cx, cy};
    if (D_BTLCTL_GetRegularCellPosition(&p)) D_BTLWK_RegisterTrans_(type, u16(p.lmap), u16(p.x), u16(p.y));
  };
  D_BTLWK_RegisterTrans_(type, lmap, x, y);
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
  D_BTLWK_RegisterTrans(type, t->lmap, t->x, t->y, size < 1 ? 1 : size > 3 ? 3 : size);
}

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
  t->flags &= ~(BTLTRG_ON_FIELD | BTLTRG_FOLLOW_LOG);
}

void D_BTLWK_Put(BtlTarget* t) {
  D_BTLTRG_RegisterTrans(t, BTLTRANS_PUT);
  t->flags |= BTLTRG_ON_FIELD | BTLTRG_FOLLOW_LOG;
}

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
  return hero->lastTrans == D_BTLWK_GetLastTrans() && !(hero->flags & BTLTRG_JOB) ? 1 : 0;
}

// ---- entering cells ----

s32 D_BTLWK_IsEnableSearchCell(const BtlTarget* t, const Hit2DCell* c, const BtlCellRequest*, s32 dir) {
  if (!c) return 0;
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
    if (c->type & HIT2D_CLIMB) return (c->param >> 27) & 1u;
    return (c->type & (HIT2D_PASSAGE | HIT2D_CLOSED)) ? 0 : 1;
  }
  return k_diffDir(c->param, dir) ? 1 : 0;
}

namespace {

// Where the body's centre stands after a step: geometry alone, whatever occupies the board.
bool step_centre(const BtlTarget* t, const BtlCellPosition& from, s32 d, BtlCellPosition* to, u32* dropped) {
  BtlCellPosition n{from.lmap, from.x + BTL_DIR_X[d], from.y + BTL_DIR_Y[d]};
  BtlCellRequest req{0, from.lmap, from.x, from.y, d};
  if (!D_BTLCTL_GetRegularCellPosition_Drop(&n, &req) || !field_cell(t, n)) return false;
  *to = n;
  if (dropped) *dropped = req.flags & BTLREQ_DROPPED;
  return true;
}

// Every cell of the body's new leading edge may be entered and is free.
bool lanes_open(const BtlTarget* t, const BtlCellPosition& from, s32 d) {
  const s32 h = half_of(t);
  const s32 s = (d + 1) & 3;
  for (s32 k = 0; k <= 2 * h; ++k) {
    BtlCellPosition c{from.lmap, from.x + (h + 1) * BTL_DIR_X[d] + (k - h) * BTL_DIR_X[s],
                      from.y + (h + 1) * BTL_DIR_Y[d] + (k - h) * BTL_DIR_Y[s]};
    BtlCellRequest req{BTLREQ_NO_CLIMB, from.lmap, c.x - BTL_DIR_X[d], c.y - BTL_DIR_Y[d], d};
    if (!D_BTLCTL_GetRegularCellPosition_Drop(&c, &req)) return false;
    if (!D_BTLWK_IsEnableSearchCell(t, hit_cell(c), &req, d)) return false;
    const BtlReachCell* rc = field_cell(t, c);
    if (!rc || D_BTLFLD_ChkImpas(rc)) return false;
  }
  return true;
}

constexpr s32 TURN_QUARTERS[4] = {0, 1, 2, 1};

BtlCellPosition own_cell(const BtlTarget* t) { return {t->lmap, t->x, t->y}; }

}  // namespace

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
    const s32 ap = seed->ap - t->moveAp - TURN_QUARTERS[i] * t->turnAp;
    if (t->type != BTLTRG_HERO && ap < 0) continue;
    if (ap < FIELD_AP_FLOOR) continue;
    if (!D_BTLFLD_StepBuffer(t, field_cell(t, n), ap, d)) continue;
    const BtlSeed next{seed->drop || dropped ? 1u : 0u, u32(n.x), u32(n.y), u32(d), ap, u32(n.lmap)};
    D_BTLFLD_PushSeedBest(&w->seed, &next);
  }
}

void D_BTLWK_FldCal(BtlTarget* t) {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  for (u32 n = 1; w && !D_BTLFLD_SeedIsEmpty(&w->seed) && D_BTLCTL_RunningBattle(); ++n) {
    BtlSeed s;
    D_BTLFLD_PopSeedBest(&s, &w->seed);
    // A seed whose entry was bettered or dominated since it was pushed has nothing left to give.
    const BtlReachCell* c = D_BTLFLD_GetCell(t->field, s32(s.lmap), s32(s.x), s32(s.y));
    bool current = false;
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
  while (w->seed.refused && D_BTLCTL_RunningBattle()) {
    D_BTLFLD_ClearSeed(&w->seed);
    BtlReachBuffer* b = t->field;
    for (s32 l = 0; l < b->layerNum; ++l)
      for (s32 y = 0; y < b->height[l]; ++y)
        for (s32 x = 0; x < b->width[l]; ++x) {
          const BtlReachCell c = b->layers[l][y * b->width[l] + x];
          for (s32 i = 0; i < c.count; ++i) {
            const BtlSeed s{0, u32(x), u32(y), u32(c.dir[i]), c.value[i], u32(l)};
            D_BTLWK_Step(t, &s);
            D_BTLWK_FldCal(t);
          }
        }
  }
}

}  // namespace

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
      if (o == t || o->type == BTLTRG_TRAP || !(o->flags & BTLTRG_ON_FIELD)) continue;
      BtlCellPosition cells[9];
      const s32 k = D_BTLCTL_GetTargetCells(o, cells, 9);
      for (s32 i = 0; i < k; ++i) mark(cells[i].lmap, cells[i].x, cells[i].y);
    }
  t->moveAp = D_BTLTRG_GetMoveAp(t);
  t->turnAp = D_BTLTRG_GetTurnAp(t);
}

void D_BTLWK_CalculateTargetField(u32 arg) {
  BtlTarget* t = target_of(arg);
  BtlWork* w = D_BTLCTL_GetBtlWork();
  if (!w || !t || !t->field) return;
  D_BTLFLD_ClearSeed(&w->seed);
  D_BTLFLD_ClearSeed2(&w->seed);
  const s32 start = t->type == BTLTRG_HERO ? St_GetPcNowMaxAp() : EnemyTbl[D_BTLTRG_GetEnemyKind(t)].baseAp;
  BtlReachCell* c = field_cell(t, own_cell(t));
  if (!c) return;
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
  D_BTLFLD_PushSeed2(&w->seed, seed);
  const BtlCellPosition from{s32(seed->lmap), s32(seed->x), s32(seed->y)};
  const BtlCellPosition own = own_cell(t);
  for (s32 i = 0; i < 4; ++i) {
    const s32 d = s32(seed->dir + u32(i)) & 3;
    BtlCellPosition n;
    if (!step_centre(t, from, d, &n, nullptr) || same(n, own)) continue;
    BtlReachCell* c = field_cell(t, n);
    // Only a cell that loses an entry passes the loss on; one that keeps all it had would send the
    // worm back and forth between two cells for ever.
    if (!D_BTLFLD_ChkStep(c) || !has_entry(c, d)) continue;
    D_BTLFLD_OffStep(c, d);
    const BtlSeed next{0, u32(n.x), u32(n.y), u32(d), 0, u32(n.lmap)};
    D_BTLFLD_PushSeed(&w->seed, &next);
  }
}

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
  u32 raw[3 * SOURCES_MAX];
  const s32 k = D_BTLWK_GetRefLJmp2(raw, SOURCES_MAX, p.lmap, p.x, p.y);
  for (s32 i = 0; i < k; ++i) out[i] = {s32(raw[3 * i]), s32(raw[3 * i + 1]), s32(raw[3 * i + 2])};
  return k;
}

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
        const BtlCellPosition p{src[r].lmap, src[r].x + BTL_DIR_X[d], src[r].y + BTL_DIR_Y[d]};
        if (hit_cell(p)) expand_cell(t, p);
      }
  }
}

void update_put(BtlTarget* t, BtlWork* w, const BtlCellPosition& x) {
  BtlReachCell* xc = field_cell(t, x);
  if (!xc) return;
  D_BTLFLD_OnImpas(xc);
  const BtlCellPosition own = own_cell(t);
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
  if (D_BTLFLD_ChkImpas(xc)) {
    if (!D_BTLWK_EnableOffImpas(t, x.lmap, x.x, x.y)) return;
    D_BTLFLD_OffImpas(xc);
  }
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
    s32 was = DIntr();
    BtlTransLog* e = t->lastTrans->next;
    if (was) EIntr();
    if (!e || !D_BTLCTL_RunningBattle()) break;
    const BtlCellPosition x{e->lmap, e->x, e->y};
    if (e->type == BTLTRANS_PUT) update_put(t, w, x);
    else if (e->type == BTLTRANS_TAKE) update_take(t, x);
    D_BTLWK_FldCal(t);
    was = DIntr();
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
  for (u32 flags : {0u, u32(BTLREQ_NO_CLIMB)})
    for (s32 d = 0; d < 4; ++d) {
      BtlCellPosition p{lmap, x, y};
      BtlCellRequest req{flags, lmap, x - BTL_DIR_X[d], y - BTL_DIR_Y[d], d};
      if (!D_BTLCTL_GetRegularCellPosition_Drop(&p, &req) || (p.lmap == lmap && p.x == x && p.y == y)) continue;
      bool seen = false;
      for (s32 i = 0; i < k; ++i) seen = seen || same(out[i], p);
      if (!seen) out[k++] = p;
    }
  return k;
}

}  // namespace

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
  const s32 k = D_BTLWK_GetRefLJmp(out, room - 1, lmap, x, y);
  out[3 * k] = u32(lmap), out[3 * k + 1] = u32(x), out[3 * k + 2] = u32(y);
  return k + 1;
}

// ---- the turn process ----

namespace {

BtlWork* g_live_btlwk;

void btlwk_destroy(ProcessRecord* self) {
  auto* w = static_cast<BtlWork*>(self->data);
  if (!w) return;
  if (g_live_btlwk == w) g_live_btlwk = nullptr;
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
  St_SetExist(0, 0);
  D_BTLWK_SweepWork(w);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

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
  if (t->job) t->flags |= BTLTRG_JOB;
}

}  // namespace

void D_BTLWK_BackgroundJobProc(BtlTarget* t) {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  if (!w || !t || !t->field) return;
  if (t->flags & BTLTRG_JOB) {
    // A running job belongs to the worker until it is done: it is never freed or reset under it.
    if (t->job && t->job->state != BTLJOB_DONE) return;
    D_BJCTL_ReleaseJob(t->job);
    t->job = nullptr;
    D_BTLWK_ReleaseTransLogs();
    t->flags &= ~BTLTRG_JOB;
    return;
  }
  if (t->flags & BTLTRG_RECALC) {
    t->flags &= ~BTLTRG_RECALC;
    D_BTLWK_ResetTargetField(t);
    t->lastTrans = D_BTLWK_GetLastTrans();
    char name[12];
    std::snprintf(name, sizeof name, "%03d:EMFCAL", t->id);
    register_field_job(t, w, D_BTLWK_CalculateTargetField, name, t->type == BTLTRG_HERO ? 1 : 2);
    if (!(t->flags & BTLTRG_JOB) && w->jobCtl) t->flags |= BTLTRG_RECALC;  // no memory: asked again next frame
    return;
  }
  if ((t->flags & BTLTRG_FOLLOW_LOG) && t->lastTrans && t->lastTrans->next) {
    char name[12];
    std::snprintf(name, sizeof name, "%03d:EMFUP", t->id);
    register_field_job(t, w, D_BTLWK_UpdateTargetField, name, 2);
  }
}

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
  hero->flags &= ~BTLTRG_RECALC;
  register_field_job(hero, w, D_BTLWK_CalculateTargetField, "ACTSET", 1);
}

s32 D_BTLWK_SyncUpdateHeroField() { return 0; }
