// The enemy turn: the process that lets each enemy act in list order, and the decision it runs on
// the battle job thread. Distances come from reach fields: a field entry holds the AP left after
// walking to the cell with full AP, so higher is closer.
#include "battle/d_trnem.h"

#include <climits>
#include <cstdint>
#include <cstdio>

#include "battle/d_bjctl.h"
#include "battle/d_btlact.h"
#include "battle/d_btlctl.h"
#include "battle/d_btlfld.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/d_effdmg.h"
#include "battle/pending.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "engine/plugins/rprandom.h"

namespace {

// A turn and its size: 0, 1 or 2 quarter turns; -1 before +1 between equal sizes.
struct TurnPick {
  // Size 3 is larger than any real turn, so the first candidate offered is accepted whatever it
  // is.
  s32 size = 3;
  s32 turn = 0;
  bool better(s32 t) const {
    const s32 sz = t < 0 ? -t : t;
    return sz < size || (sz == size && t < turn);
  }
  void take(s32 t) { size = t < 0 ? -t : t, turn = t; }
};

// Looks a cell up in the target's own reach field. Null covers a missing target, a missing field
// and a cell that fails the step check, so callers need just one test.
const BtlReachCell* reached(const BtlTarget* t, s32 lmap, s32 x, s32 y) {
  if (!t || !t->field || !(t->flags & BTLTRG_OWN_FIELD)) return nullptr;
  const BtlReachCell* c = D_BTLFLD_GetCell(t->field, lmap, x, y);
  return c && D_BTLFLD_ChkStep(c) ? c : nullptr;
}

// The field entry of the cell whose facing needs the smallest turn to `want`: its index, or -1.
s32 nearest_entry(const BtlReachCell* c, s32 want, TurnPick* pick) {
  // Stays -1 for a cell without entries, which callers treat as not reachable.
  s32 best = -1;
  for (s32 i = 0; i < c->count; ++i) {
    const s32 t = D_TRNEM_Turn(want, c->dir[i]);
    if (pick->better(t)) pick->take(t), best = i;
  }
  return best;
}

// The slot is a position in the enemy kind's attack list, and the list holds the row index into
// EnemyAtkTbl. A slot outside the list, or an entry such as -1, gives null.
const EnemyAtkTblRow* attack_row(const BtlTarget* enemy, s32 slot) {
  const EnemyTblRow& row = EnemyTbl[D_BTLTRG_GetEnemyKind(enemy)];
  if (slot < 0 || slot >= ENEMY_ATK_LIST) return nullptr;
  const s32 a = row.atk[slot];
  return a >= 0 && a < ENEMY_ATK_TBL_ROWS ? &EnemyAtkTbl[a] : nullptr;
}

// Returns 0 for an empty mask too, so the result cannot be told from direction 0; callers pass
// masks that hold a facing.
s32 lowest_bit(u8 bits) {
  for (s32 d = 0; d < 4; ++d)
    if (bits & (1u << d)) return d;
  return 0;
}

BtlActExec* queue() {
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  return c ? static_cast<BtlActExec*>(c->actQueue) : nullptr;
}

// Actions the queue can still take (it keeps one slot free).
s32 queue_room(const BtlActExec* q) {
  if (!q) return 0;
  // Adding the capacity keeps the difference positive once the tail has wrapped. With capacity 8,
  // head 6 and tail 1 this is (1 - 6 + 8) % 8 = 3 pending, which leaves room for 4.
  const s32 pending = (s32(q->tail) - s32(q->head) + q->capacity) % q->capacity;
  return q->capacity - 1 - pending;
}

}  // namespace

// Signed quarter turns from facing `arrive` to facing `want`: positive is played as left, negative
// as right. For want 0 and arrive 3, (0 - 3) & 3 is 1, one left; for want 0 and arrive 1 it is 3,
// which maps to -1, one right.
s32 D_TRNEM_Turn(s32 want, s32 arrive) {
  static const s32 by[4] = {0, 1, 2, -1};
  return by[(want - arrive) & 3];
}

// Reach fields are computed from full AP, so this is subtracted from a field value to get what
// would be left now. With baseAp 100 and ap 60, 40 is used, and a field value of 70 means 30 left
// on arrival.
s32 D_TRNEM_GetUsedAp(const BtlTarget* enemy) {
  return s32(EnemyTbl[D_BTLTRG_GetEnemyKind(enemy)].baseAp) - s32(enemy->ap);
}

// ---- the attack search ----

void D_TRNEM_GetAttackArea(BtlEmAreaCell* list, s32* count, const BtlTarget* hero, const BtlTarget* enemy, s32 slot) {
  *count = 0;
  const EnemyAtkTblRow* atk = attack_row(enemy, slot);
  if (!atk || !hero) return;
  // Fills the list with the candidate cells around the hero; the loop below then filters it in
  // place. Writing at `kept` is harmless because it never runs ahead of `i` and the entry was
  // copied first.
  D_TRNEM_GetArea(list, hero->lmap, hero->x, hero->y, atk->area[0], atk->area[1], atk->area[2], count);
  const s32 used = D_TRNEM_GetUsedAp(enemy);
  s32 kept = 0;
  for (s32 i = 0; i < *count; ++i) {
    BtlEmAreaCell e = list[i];
    const BtlReachCell* c = reached(enemy, s32(e.lmap), s32(e.x), s32(e.y));
    if (!c) continue;
    TurnPick pick;
    s32 entry = -1, facing = -1;
    for (s32 k = 0; k < c->count; ++k)
      for (s32 d = 0; d < 4; ++d) {
        // The low four bits are the facings the attack may be made from at this cell. Each is
        // paired with each arrival facing, and the pair with the smallest turn wins, not the one
        // with the most AP left.
        if (!(e.bits & (1u << d))) continue;
        const s32 t = D_TRNEM_Turn(d, c->dir[k]);
        if (pick.better(t)) pick.take(t), entry = k, facing = d;
      }
    if (entry < 0) continue;
    // The AP left on arrival must pay for the attack plus 5 per quarter turn. With a field value
    // of 70, 40 used and a half turn, an attack costing 20 still fits (30 against 30), while one
    // costing 21 is dropped.
    if (c->value[entry] - used < s32(atk->apCost) + 5 * pick.size) continue;
    // Only the chosen facing stays set, so that taking the lowest bit later gives the facing whose
    // cost was checked here.
    e.bits = u8((e.bits & TRNEM_AREA_CHECKED) | (1u << facing));
    list[kept++] = e;
  }
  *count = kept;
}

s32 D_TRNEM_GetNearlyAttackArea(BtlEmAreaCell* out, const BtlTarget* hero, const BtlTarget* enemy, s32 slot) {
  BtlEmAreaCell list[TRNEM_AREA_MAX];
  s32 count = 0;
  D_TRNEM_GetAttackArea(list, &count, hero, enemy, slot);
  const s32 used = D_TRNEM_GetUsedAp(enemy);
  s32 best = INT_MIN, found = -1;
  for (s32 i = 0; i < count; ++i) {
    const BtlReachCell* c = reached(enemy, s32(list[i].lmap), s32(list[i].x), s32(list[i].y));
    if (!c) continue;
    TurnPick pick;
    const s32 k = nearest_entry(c, lowest_bit(list[i].bits), &pick);
    if (k < 0) continue;
    const s32 score = c->value[k] - used + 5 * pick.size;
    // The strict comparison keeps the earliest list entry among equal scores.
    if (score > best) best = score, found = i;
  }
  // `out` is left untouched when no cell qualifies, so callers must test the result first.
  if (found < 0) return 0;
  *out = list[found];
  return 1;
}

// ---- the move target ----

namespace {

// The cells touching the body's footprint with the side each lies on.
s32 touching(const BtlTarget* enemy, s32 lmap, s32 x, s32 y, BtlCellPosition* cells, s32* sides) {
  // A size 1 body has 4 neighbours and a size 3 body has 12, three per side, which is what the
  // caller's arrays hold. Any other size yields none, so such an enemy finds no move target.
  const s32 size = D_BTLTRG_GetSize(enemy);
  s32 n = 0;
  for (s32 d = 0; d < 4; ++d) {
    if (size == 1) {
      cells[n] = {lmap, x + BTL_DIR_X[d], y + BTL_DIR_Y[d]};
      sides[n++] = d;
    } else if (size == 3) {
      // (x, y) is the centre of a 3 by 3 body, so the neighbours on side d lie two steps out. The
      // walk along that side covers offsets +1, 0 and -1 in direction d + 1.
      const s32 a = (d + 1) & 3, b = (d + 3) & 3;
      // From the corner towards d + 1, along d - 1.
      s32 cx = x + 2 * BTL_DIR_X[d] + BTL_DIR_X[a], cy = y + 2 * BTL_DIR_Y[d] + BTL_DIR_Y[a];
      for (s32 k = 0; k < 3; ++k, cx += BTL_DIR_X[b], cy += BTL_DIR_Y[b]) {
        cells[n] = {lmap, cx, cy};
        sides[n++] = d;
      }
    }
  }
  for (s32 i = 0; i < n; ++i) D_BTLCTL_GetRegularCellPosition(&cells[i]);
  return n;
}

}  // namespace

// Picks the facing an enemy can afford to end with on this cell when its target lies on side d.
// Rank 3 faces the target, 2 stands sideways to it and 1 has its back to it; the loop stops at the
// first rank 3.
s32 D_TRNEM_GetStandDir(const BtlReachCell* c, s32 used, s32 d) {
  s32 prio = 0, face = -1;
  for (s32 i = 0; i < c->count && prio < 3; ++i) {
    const s32 left = c->value[i] - used;
    const s32 e = c->dir[i];
    // An entry the current AP cannot pay for is no way to arrive. If this rejects all of them, the
    // result stays -1.
    if (left < 0) continue;
    // A quarter turn costs 5, so 10 AP pays for even a half turn and the enemy can face the target
    // however it arrives.
    if (left >= 10) {
      face = d, prio = 3;
    } else if (left >= 5) {
      // One quarter turn is affordable. Arriving with its back to the target, the enemy only gets
      // sideways: for d 0, arrival facing 2 and 7 AP left, it ends facing 3. From any other
      // arrival facing it can reach d.
      if (((e + 2) & 3) == d) {
        if (prio < 2) face = (e + 1) & 3, prio = 2;
      } else {
        face = d, prio = 3;
      }
    } else if (e == d) {
      // Below 5 AP no turn is possible, so from here on the arrival facing is kept and merely
      // ranked.
      face = e, prio = 3;
    } else if (((e + 2) & 3) != d) {
      if (prio < 2) face = e, prio = 2;
    } else if (prio < 1) {
      face = e, prio = 1;
    }
  }
  return face;
}

// Scans the whole map for a cell the enemy can reach with its present AP, and ranks it by the
// hero's reach field at the cells touching the body. The enemy's own walking cost only decides
// whether a cell is usable, not how good it is.
s32 D_TRNEM_GetNearlyArea2(BtlEmDest* out, const BtlTarget* hero, const BtlTarget* enemy) {
  const Hit2DMap* map = k_getDngWk()->hit2d;
  if (!map || !hero || !enemy) return 0;
  const s32 used = D_TRNEM_GetUsedAp(enemy);
  s32 best = INT_MIN;
  bool found = false;
  for (s32 l = 0; l < map->layerNum && l < HIT2D_LAYER_MAX; ++l)
    for (s32 y = 0; y < map->layer[l].height; ++y)
      for (s32 x = 0; x < map->layer[l].width; ++x) {
        const BtlReachCell* c = reached(enemy, l, x, y);
        if (!c) continue;
        bool usable = false;
        for (s32 i = 0; i < c->count && !usable; ++i) usable = c->value[i] - used >= 0;
        if (!usable) continue;
        BtlCellPosition cells[12];
        s32 sides[12];
        const s32 n = touching(enemy, l, x, y, cells, sides);
        for (s32 k = 0; k < n; ++k) {
          const BtlReachCell* h = reached(hero, cells[k].lmap, cells[k].x, cells[k].y);
          // A neighbour outside the hero's field, or one that is a drop, does not count as contact
          // with the hero.
          if (!h || D_BTLFLD_ChkDrop(h)) continue;
          for (s32 i = 0; i < h->count; ++i) {
            // `best` is shared by the whole scan, so among equal values the first in layer, row,
            // column order is kept.
            if (h->value[i] <= best) continue;
            best = h->value[i];
            const s32 face = D_TRNEM_GetStandDir(c, used, sides[k]);
            // Not expected to fail: `usable` already proved that one entry has AP left, and that
            // is all the facing choice needs.
            if (face < 0) VOST_ASSERT_FAIL();
            *out = {l, x, y, face < 0 ? sides[k] : face};
            found = true;
          }
        }
      }
  return found ? 1 : 0;
}

// ---- the path trace ----

s32 D_TRNEM_TraceMove(u8* codes, const BtlTarget* enemy, const BtlEmDest* dest) {
  // The path is traced backwards, from the destination to the enemy, so the codes come out in
  // reverse: codes[0] is played last and codes[n - 1] first.
  const BtlReachCell* c = reached(enemy, dest->lmap, dest->x, dest->y);
  if (!c) return -1;
  s32 n = 0;
  TurnPick pick;
  s32 k = nearest_entry(c, dest->dir, &pick);
  if (k < 0) return -1;
  // The final turn, played after the walk.
  if (pick.turn == 1) codes[n++] = BTLACT_TURN_LEFT;
  if (pick.turn == 2) codes[n++] = BTLACT_TURN_LEFT, codes[n++] = BTLACT_TURN_LEFT;
  if (pick.turn == -1) codes[n++] = BTLACT_TURN_RIGHT;
  const Hit2DMap* map = k_getDngWk()->hit2d;
  s32 l = dest->lmap, x = dest->x, y = dest->y, f = c->dir[k];
  // The start must match in facing as well as in cell, so a turn made before the first step is
  // also recorded.
  while (l != enemy->lmap || x != enemy->x || y != enemy->y || f != (enemy->dir & 3)) {
    // This check and the one before the turns keep n within TRNEM_TRACE_MAX. They also end a trace
    // that would never get back to the enemy.
    if (n >= TRNEM_TRACE_MAX) return -1;
    codes[n++] = BTLACT_FORWARD;
    s32 alias[TRNEM_ALIAS_MAX][3];
    const s32 na = D_TRNEM_GetRefLJmp_Drop(alias, l, x, y);
    if (na >= 2) std::printf("???\n");
    BtlCellPosition prev[TRNEM_ALIAS_MAX];
    s32 np = 0;
    for (s32 i = 0; i < na; ++i) {
      // The cell may be entered through another position, so the step back against facing f is
      // taken from each alias instead of from the cell itself.
      const s32 pl = alias[i][0], px = alias[i][1] - BTL_DIR_X[f], py = alias[i][2] - BTL_DIR_Y[f];
      if (!map || pl < 0 || pl >= map->layerNum || px < 0 || py < 0 || px >= map->layer[pl].width ||
          py >= map->layer[pl].height || px > 255 || py > 255)
        continue;
      prev[np++] = {pl, px, py};
    }
    const BtlReachCell* from = nullptr;
    // Candidates are tried from the last to the first, and the first one in the enemy's field
    // becomes the new current cell.
    for (s32 i = np - 1; i >= 0 && !from; --i)
      if ((from = reached(enemy, prev[i].lmap, prev[i].x, prev[i].y))) l = prev[i].lmap, x = prev[i].x, y = prev[i].y;
    if (!from) {
      std::printf("trnem: walk trace lost at (%d,%d,%d).\n", l, x, y);
      return -1;
    }
    TurnPick p;
    const s32 e = nearest_entry(from, f, &p);
    if (e < 0) return -1;
    const s32 turns = p.turn == 2 ? 2 : p.turn != 0 ? 1 : 0;
    if (n + turns > TRNEM_TRACE_MAX) return -1;
    // These turns are played before the forward step, so in the reversed list they are written
    // after it.
    for (s32 t = 0; t < turns; ++t) codes[n++] = p.turn < 0 ? BTLACT_TURN_RIGHT : BTLACT_TURN_LEFT;
    // Undoes the turn to get the facing the enemy had on arriving at the previous cell. With f 0
    // and a left turn of +1, that is (0 - 1) & 3 = 3.
    f = (f - p.turn) & 3;
  }
  return n;
}

namespace {

// Queues the codes of a walk, cut to its first part when the queue cannot take it whole.
s32 queue_walk(BtlTarget* enemy, const u8* codes, s32 n, s32 room) {
  BtlActExec* q = queue();
  s32 first = 0;
  if (n > room) {
    // The walk's start sits at the end of the reversed codes, so the cut drops the low indices.
    // With 12 codes and room for 7, codes 5 to 11 are queued and code 11 plays first. Without a
    // queue the room is 0 and nothing is registered.
    first = n - room;
    std::printf("trnem: walk of %d actions cut to %d, the queue is full.\n", n, room);
  }
  s32 queued = 0;
  for (s32 i = first; i < n; ++i) queued += D_BTLACT_RegistAction(q, enemy, codes[i]);
  return queued;
}

}  // namespace

// Returns the number of actions queued. 0 covers both a failed trace and a queue that took
// nothing, and the caller then treats the move as not made.
s32 D_TRNEM_SetMoveAction(BtlTarget* enemy, const BtlEmDest* dest) {
  u8 codes[TRNEM_TRACE_MAX + 2];
  const s32 n = D_TRNEM_TraceMove(codes, enemy, dest);
  if (n < 0) {
    std::printf("!!!!!!!!!!!!!!!!!!!!!!!!! over buffer !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n");
    return 0;
  }
  return queue_walk(enemy, codes, n, queue_room(queue()));
}

s32 D_TRNEM_TryAttackEnemy(ProcessRecord* proc, BtlTarget* enemy, const BtlTarget* hero) {
  BtlEmAreaCell at{};
  // Nothing has been queued at this point, so the caller is free to fall back to a plain move.
  if (!D_TRNEM_GetNearlyAttackArea(&at, hero, enemy, 0)) return 0;
  const BtlEmDest dest{s32(at.lmap), s32(at.x), s32(at.y), lowest_bit(at.bits)};
  if (auto* ew = static_cast<BtlEnemyWork*>(enemy->typeWork)) ew->atkDistance = at.distance;
  u8 codes[TRNEM_TRACE_MAX + 2];
  const s32 n = D_TRNEM_TraceMove(codes, enemy, &dest);
  if (n < 0) {
    std::printf("!!!!!!!!!!!!!!!!!!!!!!!!! over buffer !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n");
    return 0;
  }
  BtlActExec* q = queue();
  const s32 room = queue_room(q);
  s32 queued = 0;
  // The extra slot is for the attack. An enemy already in place and facing right has n = 0 and
  // queues the attack alone.
  if (n + 1 <= room) {
    // Queued last is played first: the walk, then the attack.
    queued += D_BTLACT_RegistAction(q, enemy, BTLACT_ATTACK);
    queued += queue_walk(enemy, codes, n, room - 1);
  } else {
    // The attack would play from a cell the walk never reaches: only the walk's start goes, and
    // the enemy decides again where it stops.
    queued += queue_walk(enemy, codes, n, room);
  }
  if (!queued) return 0;
  // Bit 0 tells the turn process that there are actions to play; without it the enemy's action
  // ends.
  if (auto* w = proc ? static_cast<TrnemWork*>(proc->data) : nullptr) w->flags |= 1;
  return 1;
}

s32 D_TRNEM_SetMoveToEnemy(ProcessRecord* proc, BtlTarget* enemy, const BtlTarget* hero) {
  BtlEmDest dest{};
  if (!D_TRNEM_GetNearlyArea2(&dest, hero, enemy)) return 0;
  // Already on the best cell: it stays there without turning, and returning 0 lets its action end.
  if (dest.lmap == enemy->lmap && dest.x == enemy->x && dest.y == enemy->y) return 0;
  if (!D_TRNEM_SetMoveAction(enemy, &dest)) return 0;
  if (auto* w = proc ? static_cast<TrnemWork*>(proc->data) : nullptr) w->flags |= 1;
  return 1;
}

// Runs as a job on the battle job thread, or directly when no job could be registered. It works on
// the current actor and reports back only through the action queue, the enemy's work and bit 0 of
// the process flags.
void D_TRNEM_EnemyMvSetAct(u32 arg) {
  auto* proc = reinterpret_cast<ProcessRecord*>(uintptr_t(arg));
  BtlWork* bw = D_BTLCTL_GetBtlWork();
  BtlTarget* enemy = bw ? bw->actor : nullptr;
  BtlTarget* hero = D_BTLCTL_SearchTarget(BTLTRG_HERO_ID);
  auto* ew = enemy && enemy->type == BTLTRG_ENEMY ? static_cast<BtlEnemyWork*>(enemy->typeWork) : nullptr;
  if (!ew || !hero) return;
  // With either of these status bits set nothing is queued, which ends the enemy's action.
  if (enemy->status & 0x60) return;
  const EnemyTblRow& row = EnemyTbl[ew->kind];
  s32 count = 0;
  while (count < ENEMY_ATK_LIST && row.atk[count] != -1) ++count;
  // Each attack gets its own roll, made only if the earlier ones failed. With rates 30, 50 and 20,
  // the first is chosen 30% of the time, the second 35% (half of the remaining 70), and the third
  // gets the other 35% whatever its rate.
  s32 chosen = 0;
  while (chosen < count && s32(RpRandom() % 100) >= row.atkRate[chosen]) ++chosen;
  // With no roll won the last attack plays: there is no label past the kind's attacks.
  if (chosen >= count) chosen = count > 0 ? count - 1 : 0;
  ew->chosenAtk = u8(chosen);
  // Status bit 0x200 rules out attacking but not moving. Otherwise the move is tried only when the
  // attack queued nothing.
  if ((enemy->status & 0x200) || !D_TRNEM_TryAttackEnemy(proc, enemy, hero)) D_TRNEM_SetMoveToEnemy(proc, enemy, hero);
}

// ---- the turn process ----

namespace {

TrnemWork* work_of(ProcessRecord* p) { return p ? static_cast<TrnemWork*>(p->data) : nullptr; }

// typeWork is a BtlEnemyWork only for enemy targets, so the type is tested before the cast.
BtlEnemyWork* enemy_work(BtlTarget* t) {
  return t && t->type == BTLTRG_ENEMY ? static_cast<BtlEnemyWork*>(t->typeWork) : nullptr;
}

BtlTarget* current() {
  BtlWork* bw = D_BTLCTL_GetBtlWork();
  return bw ? bw->actor : nullptr;
}

void set_current(BtlTarget* t) {
  if (BtlWork* bw = D_BTLCTL_GetBtlWork()) bw->actor = t;
}

// The job leaves the controller before it is released, so the controller keeps no pointer to a
// released job. Clearing the field prevents a second release.
void take_job(BtlTarget* t) {
  BtlWork* bw = D_BTLCTL_GetBtlWork();
  if (!t || !t->job) return;
  if (bw) D_BJCTL_Remove(bw->jobCtl, t->job);
  D_BJCTL_ReleaseJob(t->job);
  t->job = nullptr;
}

// Compares pointers without reading through `t`, so it can be asked about a target that may
// already have left the list. Head and tail are sentinels that carry no target.
bool in_list(const BtlTarget* t) {
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  if (!c || !t) return false;
  for (BtlTargetNode* n = c->head->next; n != c->tail; n = n->next)
    if (n->target == t) return true;
  return false;
}

void end_of_action_damage(BtlTarget* t) {
  // Both status bits travel in one request, so a target with both set is damaged once, not twice.
  const u32 bits = t->status & 0xC00;
  if (!bits) return;
  BtlDamageReq req;
  D_BTLTRG_InitDamage(&req);
  req.kind = 9;
  req.statusBits = bits;
  D_BTLTRG_Damage(t, &req);
}

// The enemy queued nothing more: its status damage, then the next enemy at once when it dies.
void action_over(TrnemWork* w, BtlCtlWork* c, BtlTarget* t) {
  // The damage comes first because it may be what sets BTLTRG_DYING, tested next.
  end_of_action_damage(t);
  if (t->flags & BTLTRG_DYING) {
    // Without this, state 0 would pick the dying enemy again.
    t->flags &= ~BTLTRG_NOT_ACTED;
    set_current(nullptr);
    w->state = 0;
    return;
  }
  c->flags &= ~BTLCTL_ACTIONS;
  w->state = 5;
}

// One enemy goes through state 0 (pick), 1 (start of turn), 2 (wait, then request a decision), 3
// (await it), 4 (play the actions) and back to 2, until a decision queues nothing; state 5 then
// closes its action. State 6 finishes the process when no enemy is left to act. State 7, entered
// when the hero is dead, only idles.
ProcWord trnem_proc(ProcessRecord* self) {
  TrnemWork* w = work_of(self);
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  if (!w || !c) return PROC_END;
  BtlTarget* hero = c->hero;
  switch (w->state) {
    case 0: {
      if (D_BTLCTL_HeroIsDead()) {
        w->state = 7;
        return PROC_CONTINUE;
      }
      BtlTarget* next = nullptr;
      // The search restarts from the head each time; the BTLTRG_NOT_ACTED flag, not a saved
      // position, marks progress, so the list may change between enemies.
      for (BtlTargetNode* n = c->head->next; n != c->tail && !next; n = n->next)
        if (n->target->type == BTLTRG_ENEMY && (n->target->flags & BTLTRG_NOT_ACTED)) next = n->target;
      if (!next) {
        w->state = 6;
        return PROC_CONTINUE;
      }
      set_current(next);
      w->rounds = 0;
      D_BTLTRG_Active(next);
      D_BTLTRG_InitTurn(next);
      w->state = 1;
      return PROC_CONTINUE;
    }
    case 1:
      if (D_BTLTRG_SyncInitTurn(current())) return PROC_CONTINUE;
      w->state = 2;
      [[fallthrough]];
    case 2: {
      BtlTarget* t = current();
      BtlEnemyWork* ew = enemy_work(t);
      // A decision reads the reach fields, so it waits until they are up to date and the enemy
      // itself is idle.
      if (D_TRNEM_SyncTargetsTrans() || !ew || (t->flags & BTLTRG_JOB) || !(ew->flags & BTLEN_WAIT)) return PROC_CONTINUE;
      // Bounds the loop between states 2 and 4, so an enemy that keeps queueing actions cannot
      // hold the turn forever.
      if (++w->rounds > TRNEM_ROUNDS_MAX) {
        std::printf("trnem: enemy %d decided %d times, its action ends.\n", t->id, TRNEM_ROUNDS_MAX);
        action_over(w, c, t);
        return PROC_CONTINUE;
      }
      D_TRNEM_ReqSetEnemyAction(self);
      w->state = 3;
      return PROC_CONTINUE;
    }
    case 3: {
      BtlTarget* t = current();
      // The decision may still be writing the queue and flags on the worker, so neither is read
      // before the job is done.
      if (D_TRNEM_SyncSetEnemyAction(self) || !enemy_work(t)) return PROC_CONTINUE;
      take_job(t);
      if (w->flags & 1) {
        w->flags &= ~1u;
        D_BTLWK_MoveStart(t);
        c->flags |= BTLCTL_ACTIONS;
        w->state = 4;
        return PROC_CONTINUE;
      }
      action_over(w, c, t);
      return PROC_CONTINUE;
    }
    case 4: {
      // The next decision depends on the outcome, so the queue, the hero's own action, the
      // enemies' fields and the buddy stack must all have settled.
      if (!D_BTLACT_IsEmptyExec(static_cast<BtlActExec*>(c->actQueue)) || D_BTLTRG_SyncAction(hero) ||
          D_TRNEM_SyncTargetsTrans() || D_BDYCTL_SyncStack())
        return PROC_CONTINUE;
      if (D_BTLCTL_HeroIsDead()) {
        w->state = 7;
        return PROC_CONTINUE;
      }
      BtlTarget* t = current();
      // The enemy may have been removed while its actions played. If it is still listed it decides
      // again with the AP it has left, otherwise the next enemy is picked.
      if (in_list(t)) {
        D_BTLWK_MoveEnd(t);
        w->state = 2;
      } else {
        set_current(nullptr);
        w->state = 0;
      }
      return PROC_CONTINUE;
    }
    case 5: {
      BtlEnemyWork* ew = enemy_work(current());
      const BtlCtlWork* ctl = D_BTLCTL_GetCtlWork();
      if ((ew && (ew->flags & BTLEN_DMG_NUMBER)) || D_EFFDMG_Sync(ctl ? ctl->effDmg : nullptr)) return PROC_CONTINUE;
      D_TRNEM_EndAction(self);
      return PROC_CONTINUE;
    }
    case 6:
      // The turn does not end while a target is still dying or being knocked back.
      for (BtlTargetNode* n = c->head->next; n != c->tail; n = n->next)
        if (n->target->flags & (BTLTRG_DYING | BTLTRG_KNOCKBACK)) return PROC_CONTINUE;
      return PROC_END;
    default: return PROC_CONTINUE;
  }
}

void trnem_destroy(ProcessRecord* self) {
  // The actor's job must go with the process, since its argument points at this process record.
  if (BtlTarget* t = current(); t && t->job) {
    // A decision still on the worker is dropped with the thread; a finished one goes here.
    BtlWork* bw = D_BTLCTL_GetBtlWork();
    if (!bw || !D_BJCTL_ExistJob(bw->jobCtl, t->job)) D_BJCTL_ReleaseJob(t->job);
    else D_BJCTL_Remove(bw->jobCtl, t->job), D_BJCTL_ReleaseJob(t->job);
    t->job = nullptr;
  }
  if (self->data) custom_free(self->data);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* D_TRNEM_StartProc(ProcessRecord* parent) {
  auto* w = static_cast<TrnemWork*>(custom_calloc(1, sizeof(TrnemWork), MEM_CATEGORY_GAME, "d_trnem", __LINE__));
  if (!w) return nullptr;
  // The work block is handed to the process, whose destroy callback frees it; if registration
  // fails it is freed here instead.
  ProcessRecord* p = regProcess__(parent, 10, "D_TRNEM", trnem_proc, trnem_destroy, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  w->state = 0;
  if (BtlCtlWork* c = D_BTLCTL_GetCtlWork())
    for (BtlTargetNode* n = c->head->next; n != c->tail; n = n->next)
      if (n->target->type == BTLTRG_ENEMY) n->target->flags |= BTLTRG_NOT_ACTED;
  return p;
}

void D_TRNEM_ReqSetEnemyAction(ProcessRecord* proc) {
  BtlTarget* t = current();
  BtlWork* bw = D_BTLCTL_GetBtlWork();
  if (!t) return;
  // Records live in the allocator's 32-bit window, so the process travels in the job's argument.
  const u32 arg = u32(uintptr_t(proc));
  // The job is kept on the target, where state 3 polls it and then releases it.
  if (bw && bw->jobCtl) t->job = D_BJCTL_RegisterJob(bw->jobCtl, 1, D_TRNEM_EnemyMvSetAct, arg, "ACTSET");
  // Without a worker the decision runs here and now.
  if (!t->job) D_TRNEM_EnemyMvSetAct(arg);
}

// Returns 1 while the decision is pending. A decision that ran directly left no job, so it counts
// as finished at once.
s32 D_TRNEM_SyncSetEnemyAction(ProcessRecord*) {
  const BtlTarget* t = current();
  return t && t->job && t->job->state != BTLJOB_DONE ? 1 : 0;
}

// Returns 1 while an enemy is busy or has not caught up with the newest entry of the move log.
// Deciding before that would use outdated distances.
s32 D_TRNEM_SyncTargetsTrans() {
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  if (!c || !D_BTLCTL_GetBtlWork()) return 0;
  BtlTransLog* last = D_BTLWK_GetLastTrans();
  for (BtlTargetNode* n = c->head->next; n != c->tail; n = n->next) {
    const BtlTarget* t = n->target;
    if (t->type != BTLTRG_ENEMY) continue;
    if ((t->flags & (BTLTRG_RECALC | BTLTRG_JOB | BTLTRG_DYING | BTLTRG_KNOCKBACK)) || t->lastTrans != last) return 1;
  }
  return 0;
}

void D_TRNEM_EndAction(ProcessRecord* proc) {
  BtlTarget* t = current();
  TrnemWork* w = work_of(proc);
  if (t) {
    D_BTLTRG_UpdateTargetStatus(t, nullptr);
    D_BTLTRG_UpdateStatus(t);
    D_BTLWK_MoveEnd(t);
    // Cleared before state 0 runs again, otherwise the same enemy would be given another turn.
    t->flags &= ~BTLTRG_NOT_ACTED;
    D_BTLTRG_Passive(t);
    D_BTLTRG_FinishTurn(t);
  }
  // The actor is cleared only after the calls above have finished with it; state 0 then sets the
  // next one.
  set_current(nullptr);
  if (w) w->state = 0;
}
