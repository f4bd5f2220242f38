// The PDA's content viewer.
#include "pda/m_pda_cont.h"

PDAContRange M_PDA_Cont_Range(s32 lines, s32 memo, s32 memo_pages) {
  PDAContRange r{};
  if (memo)
    r.height = 512.0f;
  else
    r.height = lines >= 11 ? f32(12 + PDA_CONT_LINE * lines) : f32(PDA_CONT_WINDOW);
  r.width = memo && memo_pages >= 2 ? 640.0f : 0.0f;
  r.hstart = memo && memo_pages >= 2 ? 136.0f : 0.0f;
  r.vrange = r.height - f32(PDA_CONT_WINDOW);
  if (r.vrange < 0.0f) r.vrange = 0.0f;
  r.hrange = r.width - 368.0f;
  if (r.hrange < 0.0f) r.hrange = 0.0f;
  return r;
}
