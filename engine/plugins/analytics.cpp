/*
 * Maps an error severity to a fixed lowercase name.
 */
#include "engine/plugins/analytics.hpp"

namespace engine {

const char* severityName(ErrorSeverity severity) {
  switch (severity) {
    case ErrorSeverity::Warning:
      return "warning";
    case ErrorSeverity::Critical:
      return "critical";
    case ErrorSeverity::Error:
      break;
  }
  // Reached for Error and also for a value outside the enumerators, so the result is never null.
  return "error";
}

}  // namespace engine
