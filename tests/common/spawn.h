// Starting a program of the project as a user would, in an environment of the test's making.
#pragma once

#include <sys/types.h>  // pid_t

#include <string>
#include <vector>

// Starts `program` with `args` after its name, in this process's environment with TMPDIR set
// to `tmpdir` and `variables` ("NAME=value" each) added; standard input from /dev/null,
// standard output into `outPath` (a file or device that is there) and standard error into
// `errPath` (created or emptied). Its
// process id, or -1 with the system's error number in `error`.
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& tmpdir, const std::vector<std::string>& variables,
                   const std::string& outPath, const std::string& errPath, int& error);

// The tests may run as root, as CI's do, and file modes do not bind root. A program started
// behind this prefix runs as the user "nobody", whom they bind: the command and its options,
// to put before the program's own argv; empty when the tests are not root. Whatever such a
// program must read or write has to be open to every user.
std::vector<std::string> OrdinaryUserPrefix();
// Whether OrdinaryUserPrefix can do so here (as root it needs setpriv).
bool CanRunAsOrdinaryUser();
