// Fuzz target of rovib-levels' points-file reader: arbitrary bytes as the file of a curve. The
// reading must end with at least four points, finite, r increasing, or with one InputError
// naming the file and its line; never a crash, a sanitizer report, a hang or another exception.
#include "fuzz_support.h"
#include "levels_cli/input_error.h"
#include "levels_cli/points_file.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using rovib::fuzz::Require;
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  try {
    const rovib::levels_cli::CurvePoints points = rovib::levels_cli::ParsePoints(text, "curve.txt");
    Require(points.r.size() == points.V.size() && points.r.size() >= 4, "fewer than four points");
    for (std::size_t k = 0; k < points.r.size(); ++k)
      Require(std::isfinite(points.r[k]) && std::isfinite(points.V[k]) &&
                  (k == 0 || points.r[k] > points.r[k - 1]),
              "a point is not finite or r does not increase");
  } catch (const rovib::levels_cli::InputError &error) {
    const std::string message = error.what();
    Require(message.rfind("curve.txt:", 0) == 0, "the message does not name the file: " + message);
  }
  return 0;
}
