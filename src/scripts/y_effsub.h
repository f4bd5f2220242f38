// The object statements ("ID_OBJ", "LK_OBJ", "MES", "CH_OBJ") as tables of sub-commands: each row
// names its sub-keyword, how many numbers it reads, whether it ends the statement, what must be
// there for it to act and its handler. The handlers that the kinds share are here; each kind's own
// are beside its table.
#pragma once
#include <cstring>

#include "core/h_snd.h"
#include "scripts/y_effobj.h"

// What a handler needs before it runs: nothing, a picked object, or a picked object with its sprite.
enum class EffNeed : u8 { None, Obj, Sprite };

// One statement as its sub-commands see it.
template <class O>
struct EffSub {
  EffectScriptWork* w;
  const char* tag;               // the statement's word, for traces
  const char* what;              // what an object of the kind is called in a trace
  s32 cur = -1;                  // the object picked, -1 while none is
  O* o = nullptr;                // its record, null while none is picked
  BlbrdSprite** slot = nullptr;  // where its sprite is kept (kinds with sprites)
  BlbrdSprite* s = nullptr;      // its sprite, or null
  s32 grp = -1, anim = -1;       // the statement's GRP and ANIM so far
  s32 v[12] = {};                // the numbers read
  bool done = false;             // the statement ends after this sub-command
};

template <class O>
struct EffSubCmd {
  EffKeyword key;
  s8 reads;     // numbers read first, one separator between each (0: the handler reads what it takes)
  bool ends;    // the sub-command ends the statement
  EffNeed need;
  void (*run)(EffSub<O>&);  // null: the word is read and nothing more
};

// A kind of object: its statement's rows, its records and its sprites.
template <class O>
struct EffObjKind {
  const char* tag;   // the statement's word
  const char* what;  // what an object of the kind is called in a trace
  s32 count;         // objects of the kind
  const EffSubCmd<O>* rows;  // the kind's own, row 0 picking the object
  s32 rowCount;
  const EffSubCmd<O>* shared;  // rows shared with other kinds, looked up after the kind's own
  s32 sharedCount;
  O* (*rec)(EffectScriptWork*, s32);
  BlbrdSprite** (*sprite)(EffectScriptWork*, s32);  // null for kinds without sprites
};

// Short names for the rows' columns.
#define EFF_KW(s) {s, s32(sizeof(s) - 1)}
namespace effrow {
constexpr EffNeed ANY = EffNeed::None, OBJ = EffNeed::Obj, SPRITE = EffNeed::Sprite;
constexpr bool ENDS = true, READS_ON = false;
}  // namespace effrow

// Whether the text starts with the keyword; if so the command cursor goes past it (end and name,
// where given, take where it ends and the word).
bool Y_EffSubMatch(EffectScriptWork* w, const EffKeyword& key, const char* text, const char** end, char* name);

// Row i of a kind: its own rows, then the shared ones.
template <class O>
const EffSubCmd<O>& Y_EffSubRow(const EffObjKind<O>& kind, s32 i) {
  return i < kind.rowCount ? kind.rows[i] : kind.shared[i - kind.rowCount];
}

// The row of the first word the text starts with (-1 for none), the kind's own rows looked at first;
// the command cursor goes past it.
template <class O>
s32 Y_EffSubLookup(EffectScriptWork* w, const EffObjKind<O>& kind, const char* text, const char** end, char* name) {
  for (s32 i = 0; text && i < kind.rowCount + kind.sharedCount; ++i)
    if (Y_EffSubMatch(w, Y_EffSubRow(kind, i).key, text, end, name)) return i;
  if (end) *end = nullptr;
  return -1;
}

// Runs sub-command k of a statement: reads its numbers and calls its handler when what it needs is
// there.
template <class O>
void Y_EffSubRun(EffSub<O>& x, const EffObjKind<O>& kind, s32 k) {
  const EffSubCmd<O>& row = Y_EffSubRow(kind, k);
  x.o = x.cur >= 0 ? kind.rec(x.w, x.cur) : nullptr;
  x.slot = x.cur >= 0 && kind.sprite ? kind.sprite(x.w, x.cur) : nullptr;
  x.s = x.slot ? *x.slot : nullptr;
  if (row.reads > 0) Y_EffNums(x.w, x.v, row.reads);
  if (row.ends) x.done = true;
  const bool there = row.need == EffNeed::None || (x.o && (row.need == EffNeed::Obj || x.s));
  if (row.run && there) row.run(x);
}

// Reads a statement of a kind in the first call: its sub-commands in turn until one ends it. Row 0
// picks object 0 to count - 1, the others act on the object picked (none while none is). The second
// call finishes the statement.
template <class O>
void Y_EffRunStatement(EffectScriptWork* w, u8 step, const EffObjKind<O>& kind) {
  if (step != 0) {
    Y_EffFinish(w);
    return;
  }
  EffSub<O> x{w, kind.tag, kind.what};
  while (!x.done) {
    const char* at = w->cmd;
    const s32 k = Y_EffSubLookup(w, kind, at, nullptr, nullptr);
    if (k < 0) {
      Y_EffTrace(w, "%s: no sub-command at text offset %ld; the statement ends there\n", kind.tag,
                 long(at - w->textBase));
      break;
    }
    if (k == 0) {
      const s32 n = Y_EffNum(w);
      x.cur = n >= 0 && n < kind.count ? n : -1;
      if (x.cur < 0) Y_EffTrace(w, "%s %d is not %s (0 to %d)\n", kind.tag, n, kind.what, kind.count - 1);
    } else {
      Y_EffSubRun(x, kind, k);
    }
  }
  w->secondStep = 11;
}

// ---- handlers shared by the kinds ----

// "GRP": the group the statement's sprites are made of.
template <class O>
void Y_EffSubGroup(EffSub<O>& x) {
  x.grp = x.v[0];
  // The group is kept in 16 bits and all ones mark a free slot: a number past them would name another
  // group, and the mark a live object free. Such a number is refused, and ANIM makes no sprite of it.
  if (x.grp < 0 || x.grp >= s32(EFF_FREE)) {
    Y_EffTrace(x.w, "%s GRP %d is not a group of 0 to %d; the object keeps its group\n", x.tag, x.grp,
               s32(EFF_FREE) - 1);
    x.grp = -1;
    return;
  }
  if (x.o) x.o->group = u16(x.grp);
}

// "ANIM": the animation, and the object's sprite when it has none yet and the group is known.
template <class O>
void Y_EffSubAnim(EffSub<O>& x) {
  x.anim = x.v[0];
  if (!x.o) return;
  x.o->anim = u16(x.anim);
  if (!*x.slot && x.grp >= 0 && (*x.slot = Y_EffNewSprite(x.grp, x.anim)) != nullptr) {
    // The trails start from the new sprite as it stands, not from nothing.
    x.o->prevX = x.o->prevY = 0.0f;
    x.o->prevSX = x.o->prevSY = 1.0f;
  }
}

// "RED" "GREEN" "BLUE" "ALPHA" (Which 0-3) of an object with a sprite.
template <class O, s32 Which>
void Y_EffSubColour(EffSub<O>& x) {
  Y_EffSetColour(*x.o, x.s, Which, Y_EffByte(x.v[0]));
}

// "A_TYPE": the play code, and the sprite's play mode from it.
template <class O>
void Y_EffSubPlayCode(EffSub<O>& x) {
  // The code is kept in a byte: one past it would be another code (256 the loop).
  if (x.v[0] < 0 || x.v[0] > 0xFF) {
    Y_EffTrace(x.w, "%s A_TYPE %d is not a play code of 0 to 255\n", x.tag, x.v[0]);
    return;
  }
  x.o->playCode = u8(x.v[0]);
  Y_EffPlayMode(x.s, x.o->playCode);
}

// "SETEND": steps over its separator.
template <class O>
void Y_EffSubSetEnd(EffSub<O>& x) {
  Y_EffSep(x.w);
}

template <class O>
void Y_EffSubFade(EffSub<O>& x) {
  Y_EffFadeStart(*x.o, x.s, x.v);
}

template <class O>
void Y_EffSubScale(EffSub<O>& x) {
  Y_EffScaleStart(*x.o, x.s, x.v);
}

// "L_FADE" and "NRL_FADE" (Restart).
template <class O, bool Restart>
void Y_EffSubLoopFade(EffSub<O>& x) {
  Y_EffLoopFade(*x.o, x.s, x.v, Restart);
}

// "L_SCALEXY" and "NRL_SCALEXY" (Restart).
template <class O, bool Restart>
void Y_EffSubLoopScale(EffSub<O>& x) {
  Y_EffLoopScale(*x.o, x.v, Restart);
}

// "SE_PLAY" of the kinds with sprites: the sound and the frames before it plays.
template <class O>
void Y_EffSubSePlay(EffSub<O>& x) {
  x.o->seNumber = x.v[0], x.o->seDelay = Y_EffCount16(x.v[1]), x.o->seCounter = 0, x.o->sePending = 1;
}

// "SE_STOP": the sound stops in the object's next step.
template <class O>
void Y_EffSubSeStop(EffSub<O>& x) {
  x.o->seNumber = decltype(x.o->seNumber)(x.v[0]), x.o->seStop = 1;
}

template <class O>
void Y_EffSubBgmStop(EffSub<O>&) {
  StopBgm();
}

// The first steps of "COPY" for the kinds with sprites: the source's number (traced and the statement
// ended when it names none of recs), the copy's sprite made from the source's group when it has none
// (when the group is not in, the statement reads on) and its play mode. Returns the source's sprite
// as it was before (null: nothing more to copy).
template <class O>
const BlbrdSprite* Y_EffCopyBegin(EffSub<O>& x, const O* recs, BlbrdSprite* const* sprites) {
  const s32 n = x.v[0] = Y_EffNum(x.w);
  if (!x.o || n < 0 || n >= EFF_OBJS) {
    if (x.o) Y_EffTrace(x.w, "COPY %d is not %s\n", n, x.what);
    x.done = true;
    return nullptr;
  }
  const O& src = recs[n];
  const BlbrdSprite* ss = sprites[n];
  if (!x.s) {
    x.s = *x.slot = Y_EffNewSprite(src.group, src.anim);
    if (!x.s) return nullptr;
  }
  x.done = true;
  Y_EffPlayMode(x.s, src.playCode);
  return ss;
}

// The sub-commands ID and link objects share, looked up after each kind's own rows: none of these words
// begins a word of either kind or is begun by one, so the order changes no match.
template <class O>
inline const EffSubCmd<O> kEffSpriteRows[16] = {
    // word                 reads ends   needs            handler
    {EFF_KW("GRP"),          1, false, EffNeed::None,   Y_EffSubGroup<O>},
    {EFF_KW("ANIM"),         1, false, EffNeed::None,   Y_EffSubAnim<O>},
    {EFF_KW("RED"),          1, false, EffNeed::Sprite, Y_EffSubColour<O, 0>},
    {EFF_KW("GREEN"),        1, false, EffNeed::Sprite, Y_EffSubColour<O, 1>},
    {EFF_KW("BLUE"),         1, false, EffNeed::Sprite, Y_EffSubColour<O, 2>},
    {EFF_KW("ALPHA"),        1, false, EffNeed::Sprite, Y_EffSubColour<O, 3>},
    {EFF_KW("A_TYPE"),       1, false, EffNeed::Obj,    Y_EffSubPlayCode<O>},
    {EFF_KW("SET{"),         0, false, EffNeed::None,   nullptr},
    {EFF_KW("SETEND"),       0, true,  EffNeed::None,   Y_EffSubSetEnd<O>},
    {EFF_KW("SCALEXY"),      4, true,  EffNeed::Sprite, Y_EffSubScale<O>},
    {EFF_KW("SE_PLAY"),      2, true,  EffNeed::Obj,    Y_EffSubSePlay<O>},
    {EFF_KW("SE_STOP"),      1, true,  EffNeed::Obj,    Y_EffSubSeStop<O>},
    {EFF_KW("L_FADE"),      11, true,  EffNeed::Sprite, Y_EffSubLoopFade<O, false>},
    {EFF_KW("NRL_FADE"),    11, true,  EffNeed::Sprite, Y_EffSubLoopFade<O, true>},
    {EFF_KW("L_SCALEXY"),    7, true,  EffNeed::Sprite, Y_EffSubLoopScale<O, false>},
    {EFF_KW("NRL_SCALEXY"),  7, true,  EffNeed::Sprite, Y_EffSubLoopScale<O, true>},
};
