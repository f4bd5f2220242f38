// Item-screen services that are not built yet.
#pragma once
#include "platform/types.h"

// The item icon texture cache: cleared by the billboard layer's start-up, stepped once a frame ahead
// of its group loader.
void H_InitItemPanelTexture();
void H_SeqItemPanelTexture();
