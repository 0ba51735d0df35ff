/*
 * Reports a finished level twice: short labelled records on standard output, and a file with the
 * wave function point by point followed by its warnings. Both writers take their numbers from the
 * level analysis, so NV and BSUM must be final and P already normalised when they are called. They
 * only read the grid and the level, and every record goes out through the one RecordWriter, which
 * also holds the open file between OpenFile and CloseFile.
 */
#include "analysis/result_files.h"

#include "textio/working_precision.h"

#include <cassert>
#include <cmath>

namespace rovib::analysis {

using textio::Channel;
using textio::Store;
using textio::Wide;
using textio::WorkingConstant;

namespace {

// The tail warnings' threshold is 1.0E-5 in the working precision, the precision of the
// normalised values it is compared with, so the comparison is exact in that precision.
constexpr WorkingConstant kTailThreshold{1.0E-5f, 1.0E-5};

// The sign is dropped because the tail may end on either side of zero. The test is strict: a value
// equal to the threshold, or a NaN, gives no warning.
template <typename Real> bool TailTooLarge(double P) {
  return std::fabs(P) > Wide(kTailThreshold.In<Real>());
}

// SN over the number of lobes, in double: fewer than 10 intervals per lobe.
bool TooFewPointsPerNode(double SN, std::int32_t NV) {
  // NV nodes cut the wave function into NV + 1 lobes, which also keeps the divisor from being zero
  // at NV = 0. With SN = 100, NV = 9 gives 100 / 10 = 10 and no warning, while NV = 10 gives about
  // 9.09 and a warning.
  return Store<double>(SN / (static_cast<double>(NV) + 1)) < 10;
}

// The radius is a single item and P a double item in either working precision, so the file's
// format does not depend on Real. The values passed with this layout must come in the same order.
const textio::RecordLayout kWavefunctionLayout{textio::TextItem("R="), textio::kSingleItem,
                                               textio::TextItem("                     "),
                                               textio::TextItem("P="), textio::kDoubleItem};

// The label and the number share one record. With Channel::File the call belongs between OpenFile
// and CloseFile.
void TextAndValue(textio::RecordWriter &writer, Channel channel, std::string_view text,
                  double value) {
  writer.BeginRecord(channel);
  writer.PutText(text);
  writer.PutDouble(value);
  writer.EndRecord();
}

} // namespace

template <typename Real>
void WriteSummary(const potential::RunParameters &params,
                  const potential::DerivedConstants<Real> &derived,
                  const LevelAnalysis<Real> &level, textio::RecordWriter &writer) {
  writer.BeginRecord(Channel::StandardOutput);
  writer.PutText("V=");
  writer.PutInteger(level.NV);
  writer.EndRecord();
  TextAndValue(writer, Channel::StandardOutput, "J=", params.SJ1);
  TextAndValue(writer, Channel::StandardOutput, "E(V,J)-Cm^(-1)", params.ENER);
  writer.BeginRecord(Channel::StandardOutput);
  writer.PutText("-------------");
  writer.EndRecord();
  // BSUM already includes the step H, so the division by FK is all that is left to do.
  const double Bv = Store<double>(Wide(level.BSUM) / derived.FK);
  TextAndValue(writer, Channel::StandardOutput, "Bv=", Bv);
}

template <typename Real>
void WriteWavefunction(const potential::RunParameters &params,
                       const potential::DerivedConstants<Real> &derived,
                       const LevelAnalysis<Real> &level, const potential::Grid &grid,
                       textio::RecordWriter &writer) {
  assert(grid.P.size() == potential::PointCount(grid.N)); // the analysis has normalised P
  writer.OpenFile("Wavefunction.OUT");
  const auto N = static_cast<std::size_t>(grid.N);
  for (std::size_t I = 0; I <= N; ++I) {
    // The radius is computed afresh from the index, by the same call the analysis used for BSUM,
    // so no rounding builds up along the grid. N intervals have N + 1 points, hence the loop runs
    // up to and including N.
    const Real X = potential::Radius(static_cast<std::int32_t>(I), derived.H, params.R1);
    writer.PutFileRecord(kWavefunctionLayout, {textio::InSingleLayout(X), grid.P[I]});
  }
  // The three conditions are tested independently, so a file can end with none, some or all of the
  // warnings.
  if (TailTooLarge<Real>(grid.P[0]))
    TextAndValue(writer, Channel::File, "WARNING.|P(0)|>E-5. DECREASE R1 AND COMPARE. PRESENT P(0)",
                 grid.P[0]);
  if (TailTooLarge<Real>(grid.P[N]))
    TextAndValue(writer, Channel::File, "WARNING.|P(N)|>E-5. INCREASE R2 AND COMPARE. PRESENT P(N)",
                 grid.P[N]);
  if (TooFewPointsPerNode(params.SN, level.NV)) {
    writer.BeginRecord(Channel::File);
    writer.PutText("WARNING. LESS THAN 10 POINTS ON PSI PER NODE. INCREASE N AND COMPARE");
    writer.EndRecord();
  }
  writer.CloseFile();
}

// The templates are defined in this source file, so other files can link only to the precisions
// instantiated here. A further Real would need its own pair of lines.
template void WriteSummary(const potential::RunParameters &,
                           const potential::DerivedConstants<float> &, const LevelAnalysis<float> &,
                           textio::RecordWriter &);
template void WriteSummary(const potential::RunParameters &,
                           const potential::DerivedConstants<double> &,
                           const LevelAnalysis<double> &, textio::RecordWriter &);
template void WriteWavefunction(const potential::RunParameters &,
                                const potential::DerivedConstants<float> &,
                                const LevelAnalysis<float> &, const potential::Grid &,
                                textio::RecordWriter &);
template void WriteWavefunction(const potential::RunParameters &,
                                const potential::DerivedConstants<double> &,
                                const LevelAnalysis<double> &, const potential::Grid &,
                                textio::RecordWriter &);

} // namespace rovib::analysis
