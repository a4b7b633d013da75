/*
 * Turns the current call stack into readable function names by capturing raw return addresses and
 * resolving each one through the dynamic symbol table.
 */
#include "engine/core/call_stack.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace engine {

namespace {

std::string nameAt(void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || !info.dli_sname) return "?";
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status),
                                                       &std::free);
  // Falls back to the raw symbol name when demangling fails, as it can for plain C functions.
  return status == 0 && readable ? std::string(readable.get()) : std::string(info.dli_sname);
}

}  // namespace

std::vector<std::string> callerNames(int skip, int count) {
  std::vector<std::string> names;
  if (count <= 0 || skip < 0) return names;
  // This function and its caller come first.
  const int wanted = skip + count + 2;
  std::vector<void*> frames(static_cast<std::size_t>(wanted));
  const int found = backtrace(frames.data(), wanted);
  // With skip 1 and count 3, wanted is 6 and the loop names frames 3 to 5; a shallower stack
  // yields fewer names.
  for (int i = skip + 2; i < found; ++i) names.push_back(nameAt(frames[static_cast<std::size_t>(i)]));
  return names;
}

}  // namespace engine
