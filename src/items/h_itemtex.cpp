// The item icon texture cache: one entry per picture of BLBRD/ITEM, loaded when a panel first asks
// for it, shared by reference count, released when the last panel lets go. The step never waits.
#include <cstdio>

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "engine/core/rwtexture.h"
#include "items/h_item.h"
#include "state/vost_dat.h"

ItemPanelTextureCash H_ITEM_PANEL_TEXTURE_CASH[ITEM_PANEL_TEXTURES];

namespace {

void path_of(s32 entry, char* out, size_t size) { std::snprintf(out, size, "BLBRD/ITEM/ITM%03d.TMX", entry); }

// A picture that cannot be had is said once; the panel then shows none.
void report(ItemPanelTextureCash& e, s32 entry, const char* why) {
  if (e.reported) return;
  e.reported = 1;
  char path[32];
  path_of(entry, path, sizeof path);
  std::fprintf(stderr, "vost: items: %s: %s\n", path, why);
}

void free_disc(ItemPanelTextureCash& e) {
  if (e.disc) H_CDvdFree(e.disc);
  e.disc = nullptr;
}

// Polls the outstanding read; true once it has finished (the request is then gone).
bool poll_read(ItemPanelTextureCash& e, s32 entry) {
  s32 done = 0;
  e.texture = static_cast<RwTexture*>(__H_SyncRwWrap(e.read, &done, nullptr));
  if (!done) return false;
  e.read = nullptr;
  free_disc(e);
  if (!e.texture) report(e, entry, "not a picture the texture reader accepts");
  return true;
}

void step(ItemPanelTextureCash& e, s32 entry) {
  char path[32];
  switch (e.state) {
    case ITMTEX_WANTED:
      if (e.texture) {
        e.state = ITMTEX_IDLE;
      } else if (!e.disc) {
        path_of(entry, path, sizeof path);
        e.disc = H_ReqCDvdRead(path, 0);
        e.state = ITMTEX_READING;
      } else {
        e.state = e.read ? ITMTEX_BUILDING : ITMTEX_READING;
      }
      break;
    case ITMTEX_READING:
      if (!H_ReqCdvdReadSync(e.disc)) break;
      if (e.disc->missing) {
        // No file to build from: the entry rests without a picture until it is asked for again.
        report(e, entry, "not on the disc");
        free_disc(e);
        e.state = ITMTEX_IDLE;
        break;
      }
      path_of(entry, path, sizeof path);
      e.read = __H_ReqRwWrapRead(0, path);
      if (!e.read) {
        // Every reader request is in use: the file is let go and the picture asked for again
        // next frame, rather than polling a request that does not exist.
        free_disc(e);
        e.state = ITMTEX_WANTED;
        break;
      }
      e.state = ITMTEX_BUILDING;
      break;
    case ITMTEX_BUILDING:
      if (poll_read(e, entry)) e.state = ITMTEX_IDLE;
      break;
    case ITMTEX_RELEASING:
      if (e.read && !poll_read(e, entry)) break;
      if (e.texture) RwTextureDestroy(e.texture);
      e.texture = nullptr;
      free_disc(e);
      e.state = ITMTEX_IDLE;
      break;
    default: break;
  }
}

bool valid(s32 entry) { return entry >= 0 && entry < ITEM_PANEL_TEXTURES; }

}  // namespace

namespace {
struct Abandoned {
  CDvdReadReq* disc;
  RwWrapReq* read;
};
Abandoned g_abandoned[64];

void reap() {
  for (Abandoned& a : g_abandoned) {
    if (a.read) {
      s32 done = 0;
      RwTexture* t = static_cast<RwTexture*>(__H_SyncRwWrap(a.read, &done, nullptr));
      if (!done) continue;
      if (t) RwTextureDestroy(t);
      a.read = nullptr;
    }
    if (a.disc && H_ReqCdvdReadSync(a.disc)) {
      H_CDvdFree(a.disc);
      a.disc = nullptr;
    }
  }
}
}  // namespace


void H_InitItemPanelTexture() {
  for (ItemPanelTextureCash& e : H_ITEM_PANEL_TEXTURE_CASH) e = ItemPanelTextureCash{};
  for (Abandoned& a : g_abandoned) a = Abandoned{};
}

void H_ItemPanelTextureAbandon(CDvdReadReq* disc, RwWrapReq* read) {
  if (!disc && !read) return;
  for (Abandoned& a : g_abandoned)
    if (!a.disc && !a.read) {
      a = {disc, read};
      return;
    }
  // More given up at once than are kept (64 panels destroyed in the middle of their reads): what
  // has finished is taken first, and if there is still no room this read is let go, and said.
  reap();
  for (Abandoned& a : g_abandoned)
    if (!a.disc && !a.read) {
      a = {disc, read};
      return;
    }
  std::fprintf(stderr, "vost: items: an event item picture read was given up\n");
}

void H_SeqItemPanelTexture() {
  reap();
  for (s32 i = 0; i < ITEM_PANEL_TEXTURES; ++i) step(H_ITEM_PANEL_TEXTURE_CASH[i], i);
}

s32 H_ItemPanelTexEntry(u16 item, s16 emptyKind) {
  if (item == ST_NONE) {
    switch (emptyKind) {
      case 1:
      case 2:
      case 3: return 138;
      case 4: return 210;
      case 5: return 239;
      default: return 0;
    }
  }
  return item < ITEM_PANEL_TEXTURES - 1 ? item + 1 : -1;
}

void H_AcquireItemPanelTexture(s32 entry) {
  if (!valid(entry)) return;
  ItemPanelTextureCash& e = H_ITEM_PANEL_TEXTURE_CASH[entry];
  if (e.ref == 0) {
    if (e.state != ITMTEX_IDLE) std::printf("##### warrning !! #####\n");
    e.state = ITMTEX_WANTED;
  }
  // More than 255 panels of one picture do not occur; the count stops rather than wraps.
  if (e.ref < 255) ++e.ref;
}

void H_ReleaseItemPanelTexture(s32 entry) {
  if (!valid(entry)) return;
  ItemPanelTextureCash& e = H_ITEM_PANEL_TEXTURE_CASH[entry];
  if (e.ref == 0) return;
  if (--e.ref == 0) e.state = ITMTEX_RELEASING;
}

RwTexture* H_GetItemPanelTexture(s32 entry) { return valid(entry) ? H_ITEM_PANEL_TEXTURE_CASH[entry].texture : nullptr; }
