// A check shared by the tables of bad inputs: ComputeLevels refuses with one line naming what is
// wrong.
#pragma once

#include "levels/levels.h"

#include <gtest/gtest.h>
#include <string>

namespace rovib::levels::testing {

// Expects ComputeLevels(potential, mass, request) to throw LevelError whose one-line message
// holds `part`; `what` names the case in failures.
inline void ExpectRefusal(const char *what, const PotentialForm &potential, double mass,
                          const LevelRequest &request, const char *part) {
  try {
    ComputeLevels(potential, mass, request);
    ADD_FAILURE() << what << ": accepted";
  } catch (const LevelError &error) {
    const std::string message = error.what();
    EXPECT_NE(std::string::npos, message.find(part)) << what << ": " << message;
    EXPECT_EQ(std::string::npos, message.find('\n')) << what;
  }
}

} // namespace rovib::levels::testing
