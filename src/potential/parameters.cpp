/*
 * Derives the step constants from the input and rewrites Re, EV and C2..C15 in the same
 * RunParameters. It must run once per set of parameters, because a second call would scale the
 * converted values again.
 */
#include "potential/parameters.h"

#include "textio/working_precision.h"

namespace rovib::potential {

using textio::Power;
using textio::Store;
using textio::Wide;

template <typename Real>
void DeriveConstants(RunParameters &params, DerivedConstants<Real> &derived) {
  // The factor of FK enters with its value in the working precision.
  derived.FK = Store<double>(params.RM * Wide(kFKPerMass.In<Real>()));
  // The step and its square are formed from the unrounded quotient.
  const double q = Store<double>((params.R2 - params.R1) / params.SN);
  derived.H = Store<Real>(q);
  const double p = Store<double>(Power(q, 2) * derived.FK);
  derived.H2K = Store<Real>(p);
  // Divided from p, not from H2K, so a single-precision H2K12 is not built on a value already
  // rounded to single.
  derived.H2K12 = Store<Real>(p / 12);
  derived.AL = 0;
  derived.HARTREE = kHartree.In<Real>();
  derived.BOHR = kBohr.In<Real>();

  const double hartree = Wide(derived.HARTREE);
  const double bohr = Wide(derived.BOHR);
  params.Re = Store<double>(params.Re * bohr);
  params.EV = Store<double>(params.EV * hartree);
  params.C[2] = Store<double>((hartree / bohr) * params.C[2]);
  // C[k] belongs to (X - Re)^(k-1), hence bohr to the power k-1: C[3], the quadratic coefficient,
  // is multiplied by hartree / bohr^2.
  for (int k = 3; k <= 15; ++k) {
    const double factor = Store<double>(hartree / Power(bohr, k - 1));
    double &Ck = params.C[static_cast<std::size_t>(k)];
    Ck = Store<double>(factor * Ck);
  }
}

template void DeriveConstants(RunParameters &, DerivedConstants<float> &);
template void DeriveConstants(RunParameters &, DerivedConstants<double> &);

} // namespace rovib::potential
