// The console programs that the command-line tests drive: this build's own,
// or another build of them named in the environment (the Windows or 32-bit
// executables), so that one set of tests checks every build:
//   SNVL_ENC, SNVL_DEC   paths of the programs under test;
//   SNVL_CONVERTER       the stand-in for FFmpeg built alongside them;
//   SNVL_LAUNCHER        a program that starts them (wine), given the
//                        program's path as its first argument.
#pragma once

#include <string>
#include <vector>

#include "run_process.h"

std::string tested_enc();
std::string tested_dec();
std::string tested_converter();

// run_process through the launcher, if any. Windows programs end their lines
// with CR LF; their output comes back with plain line feeds, as on Linux.
ProcessResult run_tested(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options = ProcessOptions());
