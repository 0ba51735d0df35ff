// The lowest levels of CO's Morse curve through the installed headers and library; prints each
// level's error against the exact Morse level, in cm-1.
#include <cmath>
#include <cstdio>
#include <rovib/isotopes.h>
#include <rovib/levels.h>
#include <rovib/overlap.h>
#include <rovib/processors.h>
#include <rovib/rkr.h>

int main() {
  using namespace rovib::levels;
  const Morse co{88575.80407050287, 1.128323, 2.324762756737991};
  const double mu = ReducedMassOf(FindIsotope("12C"), FindIsotope("16O"));
  LevelRequest request;
  request.v = std::vector<int>{0, 1, 2};
  request.jobs = UsableProcessors();
  const LevelTable table = ComputeLevels(co, mu, request);
  const double Bc = kRotationalFactor / mu;
  const double we = 2 * co.beta * std::sqrt(co.De * Bc), wexe = co.beta * co.beta * Bc;
  double worst = 0;
  for (const Level &level : table.levels) {
    const double n = level.v + 0.5;
    worst = std::fmax(worst, std::fabs(level.E - (we * n - wexe * n * n)));
  }
  std::printf("%zu levels of 12C16O (%.9f u), largest error %.1e cm-1\n", table.levels.size(), mu,
              worst);
  return table.levels.size() == 3 && worst < 1e-6 && std::fabs(mu - 6.856208638) < 1e-8 ? 0 : 1;
}
