#include "driver/echo.h"

#include <string>

namespace rovib::driver {

namespace {

void EchoRecord(textio::RecordWriter &writer, std::string_view label, double value) {
  writer.BeginRecord(textio::Channel::File);
  writer.PutText(label);
  writer.PutDouble(value);
  writer.EndRecord();
}

} // namespace

void WriteEcho(const potential::RunParameters &params, textio::RecordWriter &writer) {
  writer.OpenFile("START.OUT");
  EchoRecord(writer, "R1=", params.R1);
  EchoRecord(writer, "R2=", params.R2);
  EchoRecord(writer, "SN=", params.SN);
  EchoRecord(writer, "SJ1=", params.SJ1);
  EchoRecord(writer, "ENER=", params.ENER);
  EchoRecord(writer, "TRE=", params.TRE);
  EchoRecord(writer, "REDUCED-MASS", params.RM);
  EchoRecord(writer, "Re=", params.Re);
  EchoRecord(writer, "ENERGY OF VALLEY", params.EV);
  for (int k = 2; k <= 15; ++k)
    EchoRecord(writer, "C" + std::to_string(k), params.C[static_cast<std::size_t>(k)]);
  writer.CloseFile();
}

} // namespace rovib::driver
