#include "items/pending.h"

#include "platform/notbuilt.h"

// No item icons are cached yet.
void H_InitItemPanelTexture() { vostNotBuilt("H_InitItemPanelTexture"); }
void H_SeqItemPanelTexture() { vostNotBuilt("H_SeqItemPanelTexture"); }
