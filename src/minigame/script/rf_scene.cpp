// The mini-game's story as scene functions: each appends its commands to the queue and records itself
// as the scene to resume. Sample content: our own short story of a treasure hunt under the sand, told
// in the scenes' form (pictures with fades, sound beats, narration, dialogue, choices, fights).
#include "minigame/rf_work.h"
#include "platform/text/sjis.h"

namespace {

const char* const kHero = "@z{@x@kﾀﾞﾘｳﾞｪｰﾙ@z}@x"_sj;
const char* const kGuide = "@z{@x@kﾒﾘﾙ@z}@x"_sj;
const char* const kBoy = "@z{@xｼｮｳﾈﾝﾉｺｴ@z}@x"_sj;
const char* const kKeeper = "@z{@x@kﾓﾘﾋﾞﾄ@z}@x"_sj;

void resume(s32 n) { rf->resumeScene = s8(n); }

void clean() {
  for (s32 p = 0; p < 4; ++p) rfcommandPLANECLEAR(p);
  rfcommandNAMEOFF();
}
// A new picture on plane 0, coming in with a fade.
void picture(s32 slot, const char* name) {
  rfcommandFADE(0);
  rfcommandLOADIMAGE(slot, name);
  rfcommandPUTIMAGE(0, slot, 0, 0);
  rfcommandFADE_WAIT();
}
void fade_out() {
  rfcommandFADE(1);
  rfcommandFADE_WAIT();
}
// A sound beat: a lettering shaken on plane 3 with a sound effect.
void beat(const char* name, s32 x, s32 y, s32 se) {
  rfcommandLOADIMAGE(103, name);
  rfcommandPUTIMAGE(3, 103, x, y);
  rfcommandJOGGLEPLANE(3, 8, 8, -1, 2);
  rfcommandSE(se, 1);
  rfcommandWAIT(30);
  rfcommandPLANECLEAR(3);
  rfcommandWAIT(30);
}
// A picture on plane 0 with a sound beat over it.
void loud_picture(const char* name, const char* sound, s32 x, s32 y, s32 se) {
  picture(101, name);
  beat(sound, x, y, se);
}
// A scene that opens on a clear screen, its music and a picture with a sound beat.
void open_on(s32 music, const char* name, const char* sound, s32 x, s32 y, s32 se) {
  clean();
  rfcommandBGM(music);
  loud_picture(name, sound, x, y, se);
}
void say(const char* who, const char* text) {
  rfcommandNAME(who);
  rfcommandMESSAGE(text, -1);
}
void tell(const char* text) {
  rfcommandNAMEOFF();
  rfcommandMESSAGE(text, -1);
}
void choose(const char* a, const char* b, RfSceneFunc first, RfSceneFunc second) {
  rfcommandSELECT2(a, b);
  rcommandIF(1, 0, first);
  rcommandIF(1, 1, second);
}
// Scene n ends on a line and goes on to the next scene.
void line_then(s32 n, const char* who, const char* text, RfSceneFunc next) {
  say(who, text);
  rfcommandCHANGESCENE(next);
  resume(n);
}
// Scene n ends on narration and goes on to the next scene.
void tell_then(s32 n, const char* text, RfSceneFunc next) {
  tell(text);
  rfcommandCHANGESCENE(next);
  resume(n);
}
// Scene n ends on a question and the choice between two scenes.
void ask(s32 n, const char* who, const char* text, const char* a, const char* b, RfSceneFunc first,
         RfSceneFunc second) {
  say(who, text);
  choose(a, b, first, second);
  resume(n);
}
// Scene n ends on fixed fight k, going on to the next scene when it is won.
void fight(s32 n, s32 k, RfSceneFunc won) {
  _ScrptAddQueue(49, k, nullptr);
  rcommandIF(0, 0, won);
  rcommandIF(0, 1, rf_s01_scene_gameover);
  resume(n);
}
// Scene n ends by starting play at the dungeon's entrance.
void to_start(s32 n) {
  rfcommandPOSITIONMOVE(0, 23, 23, 0);
  rfcommandCHANGESCENE(rf_s01_game_start);
  resume(n);
}
// The short scenes that dungeon events start: one picture, a few lines, back to the dungeon.
void short_scene(s32 n, const char* pic, const char* a, const char* b, const char* c) {
  clean();
  picture(101, pic);
  tell(a);
  if (b) tell(b);
  if (c) tell(c);
  fade_out();
  rfcommandCHANGESCENE(rf_s01_game_return);
  resume(n);
}

}  // namespace

void rf_s01_scene_start002();
void rf_s01_scene_start003();
void rf_s01_scene_start004();
void rf_s01_scene_start005();
void rf_s01_scene_start006();
void rf_s01_scene_start007();
void rf_s01_scene_start008();
void rf_s01_scene_start009();
void rf_s01_scene_start010();
void rf_s01_scene_start011();
void rf_s01_scene_start012();
void rf_s01_scene_start013();
void rf_s01_scene_start014();
void rf_s01_scene_start015();
void rf_s01_scene_start016();
void rf_s01_scene_start017();
void rf_s01_scene_start018();
void rf_s01_scene_start019();
void rf_s01_scene_start020();
void rf_s01_scene_start021();
void rf_s01_scene_start022();
void rf_s01_scene_start023();
void rf_s01_scene_start024();
void rf_s01_scene_start030();
void rf_s01_scene_start031();
void rf_s01_scene_start032();
void rf_s01_scene_start033();
void rf_s01_scene_start034();
void rf_s01_scene_start035();
void rf_s01_scene_start036();
void rf_s01_scene_start037();
void rf_s01_scene_start038();
void rf_s01_scene_start039();
void rf_s01_scene_start040();
void rf_s01_scene_start041();
void rf_s01_scene_start042();
void rf_s01_scene_start043();
void rf_s01_scene_start044();
void rf_s01_scene_start045();
void rf_s01_scene_start046();
void rf_s01_scene_start047();
void rf_s01_scene_start048();
void rf_s01_scene_start049();
void rf_s01_scene_start050();
void rf_s01_scene_start051();
void rf_s01_scene_start052();
void rf_s01_scene_start053();
void rf_s01_scene_start054();
void rf_s01_scene_start055();

void rf_s01_scene_start001() {
  clean();
  rfcommandFADE(0);
  rfcommandMESSAGE("@zDARIVERE ADVENTURE@x\nｽﾅﾉ ｼﾀﾉ ﾀｶﾗ"_sj, -1);
  rfcommandBGM(55);
  loud_picture("rf_01a", "ftok", 96, 40, 88);
  tell("ｱﾂｲ ｻﾊﾞｸﾉ ﾏﾁﾆ\nﾋﾄﾘﾉ ﾎﾞｳｹﾝｼｬｶﾞ ﾔｯﾃｷﾀ"_sj);
  picture(102, "rf_02a");
  rfcommandSCROLLIMAGE_X(0, -256, 180, 1);
  beat("creak", 120, 60, 88);
  ask(1, kGuide, "ｺﾁﾗﾊ､@kﾀﾞﾘｳﾞｪｰﾙ@hｻﾝﾉ\nﾀﾝｹﾝｼﾞﾑｼｮﾃﾞｼｮｳｶ@z?@x"_sj,
      "@z[@xｿｳﾀﾞ@z]@x"_sj, "@z[@xﾁｶﾞｳ@z]@x"_sj, rf_s01_scene_start002, rf_s01_scene_start003);
}
void rf_s01_scene_start002() { line_then(2, kGuide, "ﾖｶｯﾀ! ｵﾈｶﾞｲｶﾞ ｱﾙﾉ"_sj, rf_s01_scene_start004); }
void rf_s01_scene_start003() {
  say(kGuide, "ｳｿ､ｶﾝﾊﾞﾝﾆ ｶｲﾃｱﾙﾜ"_sj);
  line_then(3, kHero, "@w@w@w@wﾊﾞﾚﾀｶ"_sj, rf_s01_scene_start004);
}
void rf_s01_scene_start004() {
  picture(102, "rf_02a");
  ask(4, kGuide, "ｽﾅﾉ ｼﾀﾆ ﾈﾑﾙ ｲｾｷﾆ\nｵﾄｳﾄｶﾞ ｷｴﾀﾉ"_sj,
      "@z[@xﾋｷｳｹﾙ@z]@x"_sj, "@z[@xｺﾄﾜﾙ@z]@x"_sj, rf_s01_scene_start005, rf_s01_scene_start006);
}
void rf_s01_scene_start005() { line_then(5, kHero, "ﾏｶｾﾃｵｹ"_sj, rf_s01_scene_start007); }
void rf_s01_scene_start006() {
  say(kHero, "ｱﾌﾞﾅｲｼｺﾞﾄﾊ ｺﾞﾒﾝﾀﾞ"_sj);
  say(kGuide, "ｵﾚｲﾊ ｺﾚﾀﾞｹ ｱﾙﾜ"_sj);
  line_then(6, kHero, "@w@w@w@wﾔﾙﾖ"_sj, rf_s01_scene_start007);
}
void rf_s01_scene_start007() {
  rfcommandBGM(-1);
  loud_picture("rf_07a", "zing", 100, 50, 90);
  tell_then(7, "ｲｾｷﾉ ｲﾘｸﾞﾁﾃﾞ\nﾅﾆｶｶﾞ ｳｺﾞｲﾀ!"_sj, rf_s01_scene_start008);
}
void rf_s01_scene_start008() { fight(8, 0, rf_s01_scene_start009); }
void rf_s01_scene_start009() {
  open_on(68, "rf_04a", "thump", 90, 40, 92);
  tell("ﾏﾓﾉﾊ ｽﾅﾆ ｶｴｯﾀ"_sj);
  rfcommandBGM(-1);
  rfcommandCHANGESCENE(rf_s01_scene_start010);
  resume(9);
}
void rf_s01_scene_start010() {
  rfcommandSAVE();
  clean();
  rfcommandBGM(55);
  picture(101, "rf_27a");
  ask(10, kGuide, "ﾁｶﾍﾉ ﾐﾁﾊ ﾌﾀﾂ｡\nﾄﾞﾁﾗﾆ ｽﾙ@z?@x"_sj,
      "@z[@xﾋﾀﾞﾘ@z]@x"_sj, "@z[@xﾐｷﾞ@z]@x"_sj, rf_s01_scene_start011, rf_s01_scene_start012);
}
void rf_s01_scene_start011() {
  picture(101, "rf_30a");
  tell_then(11, "ﾋﾀﾞﾘﾉ ﾐﾁﾊ ｾﾏｲ"_sj, rf_s01_scene_start013);
}
void rf_s01_scene_start012() {
  picture(101, "rf_30a");
  tell_then(12, "ﾐｷﾞﾉ ﾐﾁﾊ ｸﾗｲ"_sj, rf_s01_scene_start013);
}
void rf_s01_scene_start013() {
  rfcommandBGM(-1);
  picture(101, "rf_07a");
  rfcommandBGM(57);
  say(kBoy, "@w@w@w@wﾀｽｹﾃ@w@w@w@w"_sj);
  rfcommandBGM(-1);
  rfcommandBGM(55);
  rfcommandCHANGESCENE(rf_s01_scene_start014);
  resume(13);
}
void rf_s01_scene_start014() {
  rfcommandSAVE();
  open_on(-1, "rf_09a", "whack", 110, 60, 93);
  rfcommandBGM(57);
  ask(14, kGuide, "ｺｴﾉ ﾇｼﾊ ｺﾉｻｷﾖ｡\nｲｿｸﾞ@z?@x"_sj,
      "@z[@xｲｿｸﾞ@z]@x"_sj, "@z[@xﾖｳｽｦﾐﾙ@z]@x"_sj, rf_s01_scene_start015, rf_s01_scene_start016);
}
void rf_s01_scene_start015() {
  rfcommandBGM(-1);
  picture(101, "rf_12a");
  tell("ﾏﾓﾉﾀﾁｶﾞ ﾐﾁｦ ﾌｻｲﾀﾞ!"_sj);
  fight(15, 1, rf_s01_scene_start020);
}
void rf_s01_scene_start016() {
  loud_picture("rf_12a", "tchak", 80, 50, 94);
  ask(16, kGuide, "ﾜﾅｶﾓｼﾚﾅｲ"_sj,
      "@z[@xﾏﾜﾘﾐﾁ@z]@x"_sj, "@z[@xﾀﾀｶｳ@z]@x"_sj, rf_s01_scene_start017, rf_s01_scene_start018);
}
void rf_s01_scene_start017() {
  rfcommandBGM(-1);
  tell("ﾌﾀﾘﾊ ﾁｶﾉ ﾒｲｷｭｳﾍ\nｱｼｦ ﾌﾐｲﾚﾀ"_sj);
  to_start(17);
}
void rf_s01_scene_start018() {
  picture(101, "rf_12a");
  fight(18, 1, rf_s01_scene_start019);
}
void rf_s01_scene_start019() {
  rfcommandBGM(68);
  loud_picture("rf_15a", "smash", 100, 40, 95);
  say(kGuide, "ｸｽﾘｦ ｱｹﾞﾙﾜ"_sj);
  rfcommandITEMGET(26, 5);
  rfcommandBGM(-1);
  to_start(19);
}
void rf_s01_scene_start020() {
  rfcommandBGM(57);
  picture(101, "rf_14a");
  ask(20, kKeeper, "ｺﾉ ｱﾝｸﾊ ｷﾐﾆ ﾀｸｿｳ"_sj,
      "@z[@xｳｹﾄﾙ@z]@x"_sj, "@z[@xｲﾗﾅｲ@z]@x"_sj, rf_s01_scene_start021, rf_s01_scene_start022);
}
void rf_s01_scene_start021() {
  say(kKeeper, "ﾏﾓﾘﾉ ﾁｶﾗｶﾞ\nｷﾐｦ ﾏﾓﾙﾀﾞﾛｳ"_sj);
  rfcommandITEMGET(50, 1);
  rfcommandSETEVENTFLAG(85, 0);
  to_start(21);
}
void rf_s01_scene_start022() {
  say(kKeeper, "ｿｳｶ｡ ｷｦﾂｹﾃ"_sj);
  to_start(22);
}
void rf_s01_scene_start023() {
  open_on(56, "rf_23a", "tinnng", 100, 40, 96);
  ask(23, kBoy, "ｷﾐﾊ ﾀﾞﾚ@z?@x"_sj,
      "@z[@xﾀｽｹﾆｷﾀ@z]@x"_sj, "@z[@xﾀｶﾗｦｻｶﾞｽ@z]@x"_sj, rf_s01_scene_start033, rf_s01_scene_start034);
}
void rf_s01_scene_start024() { short_scene(24, "rf_14a", "ｶﾍﾞﾆ ﾌﾙｲ ｴｶﾞ ｱﾙ"_sj, "ﾀｲﾖｳﾉ ﾌﾈﾀﾞ"_sj, nullptr); }
void rf_s01_scene_start030() {
  open_on(67, "rf_39a", "thump", 90, 40, 92);
  say(kKeeper, "ｺｺﾏﾃﾞ ｷﾀｶ｡\nｻｲｺﾞﾉ ｼﾚﾝﾀﾞ!"_sj);
  fight(30, 3, rf_s01_scene_start031);
}
void rf_s01_scene_start031() {
  open_on(65, "rf_41a", "thoom", 90, 40, 97);
  say(kGuide, "ｵﾄｳﾄｶﾞ ﾌﾞｼﾞﾀﾞｯﾀ!"_sj);
  say(kHero, "ﾀｶﾗﾊ ﾐﾂｶﾗﾅｶｯﾀｶﾞ@w@w@w@w\nﾏｱ ｲｲｻ"_sj);
  rfcommandBGM(-1);
  rfcommandCHANGESCENE(rf_s01_ending_start);
  resume(31);
}
void rf_s01_scene_start032() { short_scene(32, "rf_21a", "ﾄﾋﾞﾗﾉ ﾑｺｳﾃﾞ\nｶｾﾞｶﾞ ﾅｲﾃｲﾙ"_sj, "ﾀﾞﾚｶｶﾞ ｲﾙ"_sj, nullptr); }
void rf_s01_scene_start033() { line_then(33, kBoy, "ﾎﾝﾄｳ@z?@x"_sj, rf_s01_scene_start035); }
void rf_s01_scene_start034() { line_then(34, kBoy, "ﾀｶﾗﾅﾗ ｺﾉｻｷﾀﾞﾖ"_sj, rf_s01_scene_start035); }
void rf_s01_scene_start035() {
  rfcommandBGM(-1);
  picture(101, "rf_25a");
  rfcommandBGM(66);
  ask(35, kBoy, "ﾎﾞｸｦ ﾂﾚﾃｲｯﾃ"_sj,
      "@z[@xｲｲﾖ@z]@x"_sj, "@z[@xｱﾄﾃﾞ@z]@x"_sj, rf_s01_scene_start036, rf_s01_scene_start037);
}
void rf_s01_scene_start036() { line_then(36, kBoy, "ｱﾘｶﾞﾄｳ!"_sj, rf_s01_scene_start038); }
void rf_s01_scene_start037() { line_then(37, kBoy, "@w@w@w@wｳﾝ"_sj, rf_s01_scene_start038); }
void rf_s01_scene_start038() {
  rfcommandBGM(-1);
  tell_then(38, "ﾌﾙｲ ｶｲﾀﾞﾝｶﾞ\nｼﾀﾍ ﾂﾂﾞｲﾃｲﾙ"_sj, rf_s01_scene_start039);
}
void rf_s01_scene_start039() {
  rfcommandSAVE();
  open_on(57, "rf_46a", "creak", 100, 60, 88);
  ask(39, kBoy, "ﾏｴﾆ ﾏﾓﾉｶﾞ ｲﾙ!"_sj,
      "@z[@xﾀﾀｶｳ@z]@x"_sj, "@z[@xﾆｹﾞﾙ@z]@x"_sj, rf_s01_scene_start040, rf_s01_scene_start041);
}
void rf_s01_scene_start040() {
  rfcommandBGM(-1);
  picture(101, "rf_56a");
  say(kBoy, "ｺﾉ ｹﾝｦ ﾂｶｯﾃ!"_sj);
  rfcommandITEMGET(7, 1);
  fight(40, 1, rf_s01_scene_start042);
}
void rf_s01_scene_start041() {
  rfcommandBGM(-1);
  picture(101, "rf_29a");
  tell("ﾏﾜﾘｺﾏﾚﾀ!"_sj);
  fight(41, 1, rf_s01_scene_start043);
}
void rf_s01_scene_start042() {
  rfcommandBGM(57);
  line_then(42, kBoy, "ﾂﾖｲﾝﾀﾞﾈ"_sj, rf_s01_scene_start044);
}
void rf_s01_scene_start043() {
  rfcommandBGM(58);
  line_then(43, kBoy, "ﾀｽｶｯﾀ@w@w@w@w"_sj, rf_s01_scene_start044);
}
void rf_s01_scene_start044() {
  rfcommandBGM(-1);
  picture(101, "rf_28a");
  rfcommandBGM(68);
  say(kBoy, "ﾎﾞｸﾊ ｻｷﾆ ｶｴﾙﾖ｡\nｷｦﾂｹﾃ"_sj);
  rfcommandBGM(-1);
  rfcommandSETEVENTFLAG(22, 0);
  rfcommandPOSITIONMOVE(2, 20, 5, 3);
  rfcommandCHANGESCENE(rf_s01_game_return);
  resume(44);
}
void rf_s01_scene_start045() { short_scene(45, "rf_21a", "ｽﾅﾄﾞｹｲｶﾞ ｵﾁﾃｲﾙ"_sj, "ﾏﾀﾞ ｳｺﾞｲﾃｲﾙ"_sj, nullptr); }
void rf_s01_scene_start046() { short_scene(46, "rf_22a", "ﾂﾒﾀｲ ｶｾﾞｶﾞ ﾌｸ"_sj, "ﾁｶｸﾆ ﾐｽﾞｶﾞ ｱﾙ"_sj, nullptr); }
void rf_s01_scene_start047() { short_scene(47, "rf_14a", "ﾍｷｶﾞﾆ ﾎｼｶﾞ ｴｶﾞｶﾚﾃｲﾙ"_sj, "ﾅﾅﾂﾉ ﾎｼ"_sj, nullptr); }
void rf_s01_scene_start048() { short_scene(48, "rf_21a", "ｺﾉｻｷﾊ ｲｷﾄﾞﾏﾘﾀﾞ"_sj, "ﾃﾞﾓ ｶｾﾞｶﾞ ｸﾙ"_sj, nullptr); }
void rf_s01_scene_start049() { short_scene(49, "rf_21a", "ｽﾅｶﾞ ｻﾗｻﾗ ｵﾁﾙ"_sj, "ﾃﾝｼﾞｮｳｶﾞ ﾋｸｲ"_sj, nullptr); }
void rf_s01_scene_start050() { short_scene(50, "rf_14a", "ﾌﾙｲ ﾃｶﾞﾐｶﾞ ｱﾙ"_sj, "ﾖﾒﾅｲ"_sj, nullptr); }
void rf_s01_scene_start051() { short_scene(51, "rf_21a", "ﾖﾙﾉ ｿﾗﾉ ｴﾀﾞ"_sj, "ﾂｷｶﾞ ﾌﾀﾂ ｱﾙ"_sj, nullptr); }
void rf_s01_scene_start052() { short_scene(52, "rf_22a", "ｶｲﾀﾞﾝﾉ ｵﾄﾞﾘﾊﾞ"_sj, "ｽｺｼ ﾔｽﾓｳ"_sj, "ｹﾞﾝｷｶﾞ ﾃﾞﾀ"_sj); }
void rf_s01_scene_start053() { short_scene(53, "rf_29a", "ﾄﾋﾞﾗﾆ ﾋﾋﾞｶﾞ ﾊｲｯﾃｲﾙ"_sj, nullptr, nullptr); }
void rf_s01_scene_start054() {
  clean();
  picture(101, "rf_46a");
  say(kKeeper, "ﾖｸ ｷﾀ｡\nｺﾚｦ ﾓｯﾃｲｹ"_sj);
  rfcommandITEMGET(49, 1);
  say(kKeeper, "ﾀｶﾗﾊ ｲﾁﾊﾞﾝ ｼﾀﾀﾞ"_sj);
  fade_out();
  rfcommandCHANGESCENE(rf_s01_game_return);
  resume(54);
}
void rf_s01_scene_start055() { short_scene(55, "rf_22a", "ｶﾍﾞｶﾗ ｽﾅｶﾞ ﾌｷﾀﾞｼﾀ"_sj, "ﾊﾔｸ ｲｺｳ"_sj, nullptr); }

void rf_s01_game_start() {
  rfcommandALLRELEASEIMAGE();
  _ScrptAddQueue(50, 0, nullptr);
  rf->resumeScene = -1;
}
void rf_s01_game_return() {
  rfcommandALLRELEASEIMAGE();
  _ScrptAddQueue(51, 0, nullptr);
  rf->resumeScene = -1;
}
void rf_s01_scene_gameover() {
  rfcommandALLRELEASEIMAGE();
  _ScrptAddQueue(52, 0, nullptr);
}
void rf_s01_ending_start() { _ScrptAddQueue(53, 0, nullptr); }

RfSceneFunc const _SN01_call_scene[72] = {
    rf_s01_scene_start001, rf_s01_scene_start002, rf_s01_scene_start003, rf_s01_scene_start004, rf_s01_scene_start005,
    rf_s01_scene_start006, rf_s01_scene_start007, rf_s01_scene_start008, rf_s01_scene_start009, rf_s01_scene_start010,
    rf_s01_scene_start011, rf_s01_scene_start012, rf_s01_scene_start013, rf_s01_scene_start014, rf_s01_scene_start015,
    rf_s01_scene_start016, rf_s01_scene_start017, rf_s01_scene_start018, rf_s01_scene_start019, rf_s01_scene_start020,
    rf_s01_scene_start021, rf_s01_scene_start022, rf_s01_scene_start023, rf_s01_scene_start024,
    nullptr, nullptr, nullptr, nullptr, nullptr,
    rf_s01_scene_start030, rf_s01_scene_start031, rf_s01_scene_start032, rf_s01_scene_start033, rf_s01_scene_start034,
    rf_s01_scene_start035, rf_s01_scene_start036, rf_s01_scene_start037, rf_s01_scene_start038, rf_s01_scene_start039,
    rf_s01_scene_start040, rf_s01_scene_start041, rf_s01_scene_start042, rf_s01_scene_start043, rf_s01_scene_start044,
    rf_s01_scene_start045, rf_s01_scene_start046, rf_s01_scene_start047, rf_s01_scene_start048, rf_s01_scene_start049,
    rf_s01_scene_start050, rf_s01_scene_start051, rf_s01_scene_start052, rf_s01_scene_start053, rf_s01_scene_start054,
    rf_s01_scene_start055,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr,
    rf_s01_game_start, rf_s01_scene_gameover, rf_s01_ending_start,
};
