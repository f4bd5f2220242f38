// Adventure-scene services of the other scene Parts that are not built yet (pictures in scenes,
// backgrounds and panoramas, weather, the message backdrop and log, effect scripts): each does the
// least its callers rely on and says once that it is not built. The built services are declared in
// their own headers, which this one brings in for the callers that include it.
#pragma once
#include "adventure/h_fade.h"
#include "adventure/y_advicon.h"
#include "adventure/y_advmes.h"
#include "adventure/h_chardisp.h"
#include "adventure/y_advqtvr.h"
#include "adventure/y_advweather.h"
#include "platform/notbuilt.h"
#include "platform/types.h"

struct ProcessRecord;
struct Y_ASWORK;

// The pictures and the 2D backgrounds of a scene, the backdrop boxes and the message log are built;
// their headers stand here for the callers of this header.
#include "adventure/y_advchara.h"
#include "adventure/y_advlog.h"
#include "adventure/y_advnbg.h"
#include "adventure/y_sysfog.h"

// Effect scripts of a scene.
#include "scripts/y_effscript.h"
