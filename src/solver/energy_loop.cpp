/*
 * Refines params.ENER by repeated sweeps, each giving a correction from the mismatch of its two
 * branches at the matching point. A pass reads the scaled Y values and grid.P that Sweep leaves,
 * and puts SUM, dE and the pass count into LoopState. CheckGridForSweeps has to accept the grid
 * first. The loop ends either with a correction within TRE or in NotConverged, which does not
 * return.
 */
#include "solver/energy_loop.h"

#include "textio/number_text.h"
#include "textio/report_numbers.h"
#include "textio/working_precision.h"

#include <cmath>
#include <string>
#include <vector>

namespace rovib::solver {

using textio::Power;
using textio::Store;
using textio::Wide;

namespace {

const textio::RecordLayout kStepLayout{textio::TextItem("dE="), textio::kSingleItem};

// Each pass depends on nothing but the energy it starts from, so an estimate met a second time
// means the corrections go round in a cycle that never reaches the threshold.
bool SeenBefore(const std::vector<double> &estimates, double ENER) {
  // Exact equality is meant: only an identical double makes the next sweep repeat an earlier one.
  for (double earlier : estimates)
    if (earlier == ENER)
      return true;
  return false;
}

template <typename Real>
[[noreturn]] void NotConverged(const potential::RunParameters &params, const LoopState<Real> &loop,
                               Real smallest, bool cycled, textio::RunEnd &run_end) {
  char smallest_text[textio::kNumberTextCapacity];
  const std::size_t smallest_length =
      textio::FormatSingle(textio::InSingleLayout(smallest), smallest_text);
  char threshold_text[textio::kNumberTextCapacity];
  const std::size_t threshold_length = textio::FormatDouble(params.TRE, threshold_text);
  std::string message = "energy did not converge to TRE=";
  message.append(threshold_text, threshold_length);
  // A cycle found on the last allowed pass is reported as a cycle, not as giving up.
  message += cycled ? " (the estimates repeat after " : " (gave up after ";
  message += std::to_string(loop.passes);
  message += " passes); smallest |dE| reached ";
  message.append(smallest_text, smallest_length);
  message += ": raise TRE above it or use fewer intervals";
  run_end.RunTimeError({textio::kEnergyNotConverged, textio::ErrorContext::None, "", message});
}

} // namespace

// N = 2 gives points 0, 1 and 2, the fewest that leave the inward branch a step to make after its
// two start points.
void CheckGridForSweeps(const potential::Grid &grid, textio::RunEnd &run_end) {
  if (grid.N < 2)
    run_end.RunTimeError({textio::kGridTooSmall, textio::ErrorContext::None, "", ""});
}

template <typename Real>
void RunEnergyLoop(potential::RunParameters &params,
                   const potential::DerivedConstants<Real> &derived, potential::Grid &grid,
                   SweepState<Real> &sweep, LoopState<Real> &loop, textio::RecordWriter &writer,
                   textio::RunEnd &run_end) {
  writer.OpenFile("STEPS.OUT");
  std::vector<double> estimates{params.ENER};
  Real smallest = 0;
  const auto N = static_cast<std::size_t>(grid.N);
  for (;;) {
    Sweep(params.ENER, derived, grid, sweep, writer, run_end);

    loop.SUM = 0;
    for (std::size_t I = 0; I <= N; ++I)
      loop.SUM = Store<Real>(Wide(loop.SUM) + grid.P[I] * grid.P[I]);

    const double H2 = Power(Wide(derived.H), 2);
    // This is zero when the three Y values meet the Numerov relation across M, where P is scaled
    // to 1.
    loop.dE = Store<Real>((2 * Wide(sweep.YNEW) - Wide(sweep.YLAST) - Wide(sweep.YIN)) / H2 +
                          derived.FK * Wide(sweep.UE));
    // Dividing by FK brings the mismatch to cm-1, and SUM accounts for P not being normalised.
    const double correction = Store<double>(Wide(loop.dE) / (derived.FK * Wide(loop.SUM)));
    loop.dE = Store<Real>(correction);
    // ENER takes the double correction; the record and the threshold test use dE, rounded to the
    // working precision.
    params.ENER = Store<double>(params.ENER + correction);
    ++loop.passes;

    writer.PutFileRecord(kStepLayout, {textio::InSingleLayout(loop.dE)});

    const Real size = std::fabs(loop.dE);
    // ENER already includes this last correction, while P and SUM still belong to the energy
    // before it.
    if (!(Wide(size) > params.TRE))
      break;
    // The first pass sets smallest outright, since no size is below its initial 0.
    if (loop.passes == 1 || size < smallest)
      smallest = size;
    // Tested before the new estimate is stored, or it would match itself.
    const bool cycled = SeenBefore(estimates, params.ENER);
    if (cycled || loop.passes >= kMaxEnergyPasses)
      NotConverged(params, loop, smallest, cycled, run_end);
    estimates.push_back(params.ENER);
  }
  writer.CloseFile();
}

template void RunEnergyLoop(potential::RunParameters &, const potential::DerivedConstants<float> &,
                            potential::Grid &, SweepState<float> &, LoopState<float> &,
                            textio::RecordWriter &, textio::RunEnd &);
template void RunEnergyLoop(potential::RunParameters &, const potential::DerivedConstants<double> &,
                            potential::Grid &, SweepState<double> &, LoopState<double> &,
                            textio::RecordWriter &, textio::RunEnd &);

} // namespace rovib::solver
