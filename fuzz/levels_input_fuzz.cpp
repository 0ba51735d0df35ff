// Fuzz target of rovib-levels' TOML reader: arbitrary bytes as an input file. The reading must
// end with an input whose every value is one the level library takes (finite, in range, the
// levels distinct), or with one InputError naming the file; never a crash, a sanitizer report,
// a hang or another exception. A points file it names is read as the program reads one, from
// the folder the fuzzer runs in (a file that is no regular one or too large is refused unread).
#include "fuzz_support.h"
#include "levels_cli/input.h"
#include "levels_cli/input_error.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace {

using rovib::fuzz::Require;

bool Finite(double value) {
  return std::isfinite(value);
}

void RequireSoundPotential(const rovib::levels::PotentialForm &form) {
  if (const auto *morse = std::get_if<rovib::levels::Morse>(&form)) {
    Require(morse->De > 0 && morse->re > 0 && morse->beta > 0 && Finite(morse->De) &&
                Finite(morse->re) && Finite(morse->beta),
            "a Morse parameter is not a finite positive number");
  } else if (const auto *series = std::get_if<rovib::levels::Series>(&form)) {
    Require(series->re_bohr > 0 && Finite(series->re_bohr), "re_bohr is not finite and positive");
    Require(!series->coefficients.empty() &&
                std::all_of(series->coefficients.begin(), series->coefficients.end(), Finite),
            "the series has no coefficients or one that is not finite");
  } else {
    const auto &points = std::get<rovib::levels::Points>(form);
    Require(points.r.size() == points.V.size() && points.r.size() >= 4, "too few points");
    for (std::size_t k = 0; k < points.r.size(); ++k)
      Require(Finite(points.r[k]) && Finite(points.V[k]) &&
                  (k == 0 || points.r[k] > points.r[k - 1]),
              "a point is not finite or r does not increase");
    Require(!points.asymptote || Finite(*points.asymptote), "the asymptote is not finite");
  }
}

void RequireSoundInput(const rovib::levels_cli::Input &input) {
  Require(input.reduced_mass > 0 && Finite(input.reduced_mass), "the reduced mass is not positive");
  RequireSoundPotential(input.potential);
  const rovib::levels::LevelRequest &request = input.request;
  Require(request.tolerance > 0 && Finite(request.tolerance), "the tolerance is not positive");
  Require(!request.J.empty(), "no J asked for");
  Require(
      std::all_of(request.J.begin(), request.J.end(), [](double J) { return J >= 0 && Finite(J); }),
      "a J is negative or not finite");
  Require(std::set<double>(request.J.begin(), request.J.end()).size() == request.J.size(),
          "a J is asked for twice");
  if (request.v) {
    Require(!request.v->empty() && std::is_sorted(request.v->begin(), request.v->end()) &&
                std::adjacent_find(request.v->begin(), request.v->end()) == request.v->end() &&
                request.v->front() >= 0,
            "the v asked for are not distinct, ascending and at least 0");
  }
  if (request.grid) {
    Require(request.grid->r_min > 0 && request.grid->r_max > request.grid->r_min &&
                Finite(request.grid->r_max) &&
                request.grid->intervals >= rovib::levels::kFewestIntervals,
            "the grid is not a grid");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  try {
    RequireSoundInput(rovib::levels_cli::ParseInput(text, "fuzz.toml"));
  } catch (const rovib::levels_cli::InputError &error) {
    const std::string message = error.what();
    Require(message.rfind("fuzz.toml", 0) == 0, "the message does not name the file: " + message);
  }
  return 0;
}
