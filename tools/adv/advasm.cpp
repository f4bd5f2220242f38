// advasm: assembles a scene source into its message-text and branch files, or checks a pair.
//   advasm SOURCE.adv              lint only
//   advasm SOURCE.adv OUT          writes OUT.MTX and OUT.QZF
//   advasm --check FILE.MTX FILE.QZF   checks an existing pair against the formats
#include "adv/advasm.h"
#include "adv/asm_front.h"

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--check") {
    std::string m, q;
    if (!asmfront::read(argv[2], &m) || !asmfront::read(argv[3], &q)) {
      std::fprintf(stderr, "advasm: cannot read %s or %s\n", argv[2], argv[3]);
      return 1;
    }
    const char* why = Y_AdvCheckScenePair(reinterpret_cast<const u8*>(m.data()), u32(m.size()),
                                          reinterpret_cast<const u8*>(q.data()), u32(q.size()));
    if (why) {  // about either file of the pair
      std::fprintf(stderr, "advasm: %s, %s: %s\n", argv[2], argv[3], why);
      return 1;
    }
    return 0;
  }
  return asmfront::run("advasm", "advasm SOURCE [OUT] | advasm --check FILE.MTX FILE.QZF", argc, argv,
                       advasm::assemble, &advasm::Result::mtx, "MTX", &advasm::Result::qzf, "QZF");
}
