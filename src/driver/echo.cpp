/*
 * Writes the parameters back out as labelled records, so a user can see which values the run took.
 * One table supplies the labels and one running index walks through it, first for the named
 * parameters and then for the coefficients, so the table and the writing order must be changed
 * together.
 */
#include "driver/echo.h"

#include <array>
#include <cstddef>

namespace rovib::driver {

namespace {

using textio::kDoubleItem;
using textio::RecordLayout;
using textio::TextItem;

// A record of each parameter, in reading order: R1 to EV, then C2 to C15.
const std::array<RecordLayout, 23> kEchoLayouts{{
    {TextItem("R1="), kDoubleItem},
    {TextItem("R2="), kDoubleItem},
    {TextItem("SN="), kDoubleItem},
    {TextItem("SJ1="), kDoubleItem},
    {TextItem("ENER="), kDoubleItem},
    {TextItem("TRE="), kDoubleItem},
    {TextItem("REDUCED-MASS"), kDoubleItem},
    {TextItem("Re="), kDoubleItem},
    {TextItem("ENERGY OF VALLEY"), kDoubleItem},
    {TextItem("C2"), kDoubleItem},
    {TextItem("C3"), kDoubleItem},
    {TextItem("C4"), kDoubleItem},
    {TextItem("C5"), kDoubleItem},
    {TextItem("C6"), kDoubleItem},
    {TextItem("C7"), kDoubleItem},
    {TextItem("C8"), kDoubleItem},
    {TextItem("C9"), kDoubleItem},
    {TextItem("C10"), kDoubleItem},
    {TextItem("C11"), kDoubleItem},
    {TextItem("C12"), kDoubleItem},
    {TextItem("C13"), kDoubleItem},
    {TextItem("C14"), kDoubleItem},
    {TextItem("C15"), kDoubleItem},
}};

} // namespace

void WriteEcho(const potential::RunParameters &params, textio::RecordWriter &writer) {
  writer.OpenFile("START.OUT");
  const double named[] = {params.R1,  params.R2, params.SN, params.SJ1, params.ENER,
                          params.TRE, params.RM, params.Re, params.EV};
  // The index carries on from the first loop into the second: records 0 to 8 are the named values,
  // and C[k] takes layout k + 7, from 9 for C2 to 22 for C15.
  std::size_t record = 0;
  for (const double value : named)
    writer.PutFileRecord(kEchoLayouts[record++], {value});
  for (std::size_t k = 2; k <= 15; ++k)
    writer.PutFileRecord(kEchoLayouts[record++], {params.C[k]});
  writer.CloseFile();
}

} // namespace rovib::driver
