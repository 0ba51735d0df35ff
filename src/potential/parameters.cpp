#include "potential/parameters.h"

#include "textio/float_env.h"

namespace rovib::potential {

using textio::Power;
using textio::Store;
using textio::Stored;
using textio::Wide;
using textio::WorkingConstant;

template <typename Real>
void DeriveConstants(RunParameters &params, DerivedConstants<Real> &derived) {
  // The factor of FK enters with its value in the working precision.
  derived.FK = Stored(params.RM * Wide(WorkingConstant<Real>(0.05932032f, 0.05932032)));
  // The step and its square are formed from the unrounded quotient.
  const double q = Stored((params.R2 - params.R1) / params.SN);
  derived.H = Store<Real>(q);
  const double p = Stored(Power(q, 2) * derived.FK);
  derived.H2K = Store<Real>(p);
  derived.H2K12 = Store<Real>(p / 12);
  derived.AL = 0;
  derived.HARTREE = WorkingConstant<Real>(219474.64f, 219474.64);
  derived.BOHR = WorkingConstant<Real>(0.5291771f, 0.5291771);

  const double hartree = Wide(derived.HARTREE);
  const double bohr = Wide(derived.BOHR);
  params.Re = Stored(params.Re * bohr);
  params.EV = Stored(params.EV * hartree);
  params.C[2] = Stored((hartree / bohr) * params.C[2]);
  for (int k = 3; k <= 15; ++k) {
    const double factor = Stored(hartree / Power(bohr, k - 1));
    double &Ck = params.C[static_cast<std::size_t>(k)];
    Ck = Stored(factor * Ck);
  }
}

template void DeriveConstants(RunParameters &, DerivedConstants<float> &);
template void DeriveConstants(RunParameters &, DerivedConstants<double> &);

} // namespace rovib::potential
