// Statements of the effect scripts whose objects are not built yet: each is traced once and stepped
// over, so that a script using them goes on.
#include "platform/notbuilt.h"
#include "scripts/y_effscript.h"

namespace {
// Lets a script run past statements that have no effect here. Every statement handler goes through
// this helper, which reports the handler's name, moves the script position to the next statement
// and only then calls Y_EffFinish, so the same statement is not met again. The functions that work
// on link, message and character objects, the flash and the veil are empty bodies that leave the
// work record as it was, apart from the link destroy, which marks its record free.
void skip(EffectScriptWork* w, const char* name) {
  vostNotBuilt(name);
  w->cmd = Y_EffNextStatement(w->cmd);
  Y_EffFinish(w);
}
}  // namespace

void Y_ADV_EFFCMDFUNC_LINK_EFFECT(EffectScriptWork* w, u8) { skip(w, "Y_ADV_EFFCMDFUNC_LINK_EFFECT"); }
void Y_ADV_EFFCMDFUNC_LKOBJ_FREE(EffectScriptWork* w, u8) { skip(w, "Y_ADV_EFFCMDFUNC_LKOBJ_FREE"); }
void Y_AdvEffectLinkCommand(EffectScriptWork*, s32) {}
void Y_LKOBJ_FadeCom(EffectScriptWork*, s32, s32) {}
void Y_LKOBJ_MoveCom(EffectScriptWork*, s32, s32) {}
void Y_LKOBJ_ScaleCom(EffectScriptWork*, s32, s32) {}
void Y_LKOBJ_RotCom(EffectScriptWork*, s32, s32) {}
void Y_LKOBJ_NRollCom(EffectScriptWork*, s32, s32) {}
void Y_LKOBJ_ImageCom(EffectScriptWork*, s32) {}
void Y_EffLkObjSound(EffectScriptWork*, s32) {}
// Only the record's group is reset, because no sprite or process is attached to it here. n indexes
// w->lk directly, so the caller must pass a number within that array.
void Y_EffLkObjDestroy(EffectScriptWork* w, s32 n) { w->lk[n].group = EFF_FREE; }
void Y_ADV_EFFCMDFUNC_MES_EFFECT(EffectScriptWork* w, u8) { skip(w, "Y_ADV_EFFCMDFUNC_MES_EFFECT"); }
void Y_ADV_EFFCMDFUNC_MESSAGE_FREE(EffectScriptWork* w, u8) { skip(w, "Y_ADV_EFFCMDFUNC_MESSAGE_FREE"); }
void Y_ADV_EFFCMDFUNC_ALL_MESSAGE_FREE(EffectScriptWork* w, u8) { skip(w, "Y_ADV_EFFCMDFUNC_ALL_MESSAGE_FREE"); }
void Y_MESOBJ_FadeCom(EffectScriptWork*, s32) {}
void Y_MESOBJ_MoveCom(EffectScriptWork*, s32, bool) {}
void Y_MESOBJ_ScaleCom(EffectScriptWork*, s32) {}
void Y_MESOBJ_ImageCom(EffectScriptWork*, s32) {}
void Y_EffMesSound(EffectScriptWork*, s32) {}
void Y_EffMesDestroy(EffectScriptWork*, s32) {}
void Y_ADV_EFFCMDFUNC_CHOBJ_EFFECT(EffectScriptWork* w, u8) { skip(w, "Y_ADV_EFFCMDFUNC_CHOBJ_EFFECT"); }
void Y_ADV_EFFCMDFUNC_CHOBJ_FREE(EffectScriptWork* w, u8) { skip(w, "Y_ADV_EFFCMDFUNC_CHOBJ_FREE"); }
void Y_EffChObjStep(EffectScriptWork*) {}
void Y_ADV_CMDFUNC_EFFECT_FLASH(EffectScriptWork* w, u8) { skip(w, "Y_ADV_CMDFUNC_EFFECT_FLASH"); }
void Y_ADV_CMDFUNC_SCREEN_FADE(EffectScriptWork* w, u8) { skip(w, "Y_ADV_CMDFUNC_SCREEN_FADE"); }
void Y_ADV_CMDFUNC_SET_SCREEN_FADE(EffectScriptWork* w, u8) { skip(w, "Y_ADV_CMDFUNC_SET_SCREEN_FADE"); }
void Y_EffFlashStep(EffectScriptWork*) {}
void Y_EffVeilStep(EffectScriptWork*) {}
