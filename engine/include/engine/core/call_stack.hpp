#pragma once

#include <string>
#include <vector>

namespace engine {

// The names of the functions up the call chain of the caller, nearest first:
// `skip` frames above the caller are left out, at most `count` are given. A frame
// whose name the program does not export is "?" (executables link with their
// symbols exported for this). Source files and lines are not known here.
std::vector<std::string> callerNames(int skip, int count);

}  // namespace engine
