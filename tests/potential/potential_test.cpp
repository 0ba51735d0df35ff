// The potential at one point and the grid's records.
#include "potential/potential.h"
#include "support/test_support.h"
#include "textio/record_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace rovib::potential {
namespace {

using DerivedConstants = potential::DerivedConstants<float>;

RunParameters Params() {
  RunParameters params;
  params.R1 = 1.0;
  params.R2 = 2.0;
  params.SN = 4;
  params.Re = 1.5;
  return params;
}

DerivedConstants Derived() {
  DerivedConstants derived;
  derived.FK = 0.5;
  derived.H = 0.25f;
  return derived;
}

TEST(PotentialAt, SeriesAboutReAndCentrifugalTerm) {
  RunParameters params = Params();
  const DerivedConstants derived = Derived();
  // J = 0 and no coefficients: zero everywhere.
  EXPECT_EQ(0.0, PotentialAt(1.25f, params, derived));
  // Only C4, the cubic term: negative left of Re, positive right of it.
  params.C[4] = 100.0;
  EXPECT_LT(PotentialAt(1.25f, params, derived), 0.0);
  EXPECT_GT(PotentialAt(1.75f, params, derived), 0.0);
  EXPECT_EQ(100.0 * 0.25 * 0.25 * 0.25, PotentialAt(1.75f, params, derived));
  // At Re the series vanishes and only J(J+1) / (FK X^2) is left.
  params.SJ1 = 2;
  EXPECT_EQ(6.0 / (1.5 * 1.5 * 0.5), PotentialAt(1.5f, params, derived));
}

TEST(PotentialAt, TermsEnterAsSingles) {
  RunParameters params = Params();
  params.C[2] = 0.1; // T1 = 0.25 * 0.1, rounded to single
  EXPECT_EQ(static_cast<double>(static_cast<float>(0.025)), PotentialAt(1.75f, params, Derived()));
}

class PotentialFile : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(nullptr, getcwd(previous_, sizeof previous_));
    ASSERT_EQ(0, chdir(dir_.path().c_str()));
  }
  void TearDown() override { ASSERT_EQ(0, chdir(previous_)); }

  std::string Build(double SN) {
    RunParameters params = Params();
    params.SN = SN;
    testing::RecordingRunEnd run_end;
    textio::RecordWriter writer(run_end);
    Grid grid;
    SizeGrid(params, grid, run_end);
    BuildPotential(params, Derived(), grid, writer);
    return testing::ReadFile("POTENTIAL.OUT");
  }

  testing::TempDir dir_;
  char previous_[4096];
};

TEST_F(PotentialFile, PointsOneToNThenPointZero) {
  EXPECT_EQ(" X=       1.250000            U=  0.000000000000000E+000\r\n"
            " X=       1.500000            U=  0.000000000000000E+000\r\n"
            " X=       1.750000            U=  0.000000000000000E+000\r\n"
            " X=       1.000000            U(0)=  0.000000000000000E+000\r\n",
            Build(3));
  // Below one interval only point 0 is computed.
  EXPECT_EQ(" X=       1.000000            U(0)=  0.000000000000000E+000\r\n", Build(0.5));
}

} // namespace
} // namespace rovib::potential
