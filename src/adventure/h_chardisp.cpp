// The character-picture slots.
#include "adventure/h_chardisp.h"

#include "adventure/pending.h"

HCharDisp h_char_disp[CHAR_DISP_SLOTS];

void H_InitCharDisp() {
  for (auto& s : h_char_disp) s = HCharDisp{};
}
void H_AllReleaseCharDisp() {}
void H_SeqCharDisp() {}
