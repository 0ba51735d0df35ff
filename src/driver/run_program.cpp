#include "driver/run_program.h"

namespace rovib::driver {

int RunMain(int, char **, TrapRoute) { return 0; }

} // namespace rovib::driver
