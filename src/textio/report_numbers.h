// Every number the program reports, named once; their letters and message texts are in
// report_table.h.
#pragma once

namespace rovib::textio {

/// The F report numbers, by what went wrong.
enum ReportNumber : int {
  // Reading standard input.
  kRepeatCountBeyondRange = 6100,
  kRepeatCountNotInteger = 6101,
  kNumberBeyondRange = 6102,
  kNotANumber = 6103,
  kTypedLineTooLong = 6407,
  kReadFailed = 6500,
  kEndOfInput = 6501,
  kRepeatCountZero = 6502,
  kSecondRepeatCount = 6503,
  kNotANumberKind = 6504,
  kValueTooLong = 6505,
  // Opening and writing the files and standard output.
  kInvalidName = 6412,
  kAccessDenied = 6414,
  kAppearedMeanwhile = 6415,
  kNoSuchName = 6416,
  kTooManyOpen = 6417,
  kOtherOpenFailure = 6418,
  kWriteDenied = 6421,
  kDiskFull = 6422,
  kOtherWriteFailure = 6423,
  // An output name that leads elsewhere than to a file of its own or a character device.
  kLinkNotToDevice = 6430,
  kDanglingLink = 6431,
  kHardLinkedFile = 6432,
  kBlockDevice = 6433,
  kNamedPipe = 6434,
  kSocketName = 6435,
  // Another run holds the folder.
  kFolderInUse = 6436,
  kNoMemory = 6700,
  // The grid and the energy loop.
  kGridTooLarge = 6801,
  kGridNoMemory = 6802,
  kGridTooSmall = 6803,
  kEnergyNotConverged = 6804,
};

/// The M report numbers: a trapped floating-point exception, or a math routine's own error.
enum MathReportNumber : int {
  kTrapInvalid = 6101,
  kTrapDivideByZero = 6103,
  kTrapOverflow = 6104,
  kMathDomain = 6201,
  kMathSing = 6202,
  kMathOverflow = 6203,
  kMathTotalLoss = 6205,
};

} // namespace rovib::textio
