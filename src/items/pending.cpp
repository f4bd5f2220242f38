#include "items/pending.h"

// No item icons are cached yet.
void H_InitItemPanelTexture() {}
void H_SeqItemPanelTexture() {}
