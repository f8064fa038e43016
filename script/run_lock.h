#pragma once
// The run lock of a directory as the messages of a run and of the commands for scripts tell of
// it: a run that another holds out fails as a "QKT.CNF" that may not be opened does.

#include <string>

#include "config/failure.h"
#include "storage/directory_lock.h"

namespace vantorel {

// The failure of a run kept out by another: 75 at fileOpenLocation, on "QKT.CNF".
Failure LockRefusal();

// The line for standard error, line end included, that names the directory and the run that
// holds it (its process id where the system tells it).
std::string LockRefusalLine(const LockHolder& holder);

}  // namespace vantorel
