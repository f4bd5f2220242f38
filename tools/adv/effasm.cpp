// effasm: assembles an effect-script source into its script text and label index.
//   effasm SOURCE.eff          lint only
//   effasm SOURCE.eff OUT      writes OUT.QZE and OUT.ESF
#include "adv/asm_front.h"
#include "adv/effasm.h"

int main(int argc, char** argv) {
  return asmfront::run("effasm", "effasm SOURCE [OUT]", argc, argv, effasm::assemble, &effasm::Result::qze, "QZE",
                       &effasm::Result::esf, "ESF");
}
