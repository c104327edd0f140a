#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace shellpack {

// The command line: runs one command and returns the exit code (0 done, 1 failed). Errors are one
// line on `err`.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace shellpack
