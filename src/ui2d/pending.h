// Services of the 2D layer that are not built yet.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// The effect text (built).
#include "ui2d/m_effstrdraw.h"
