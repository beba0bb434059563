// Ending: runs code that must end the program and hands back how it ended.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "console/program_end.h"
#include "console/single/failure.h"

namespace quillmere {

// The ProgramEnd that `run` throws, or the host's end in the program's terms.
// When it returns instead, the test fails and the result has error code -1,
// which no real end gives.
inline ProgramEnd ExpectEnd(const std::function<void()>& run) {
  try {
    run();
  } catch (const ProgramEnd& end) {
    return end;
  } catch (const HostEnd& end) {
    return EndOf(end);
  }
  ADD_FAILURE() << "the code returned instead of ending the program";
  return ProgramEnd{.kind = ProgramEnd::kHangup, .error_code = -1};
}

// The Failure that `run` throws, or nullopt when it completes.
inline std::optional<Failure> FailureFrom(const std::function<void()>& run) {
  try {
    run();
  } catch (const Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

// The code of the Failure that `run` throws, or nullopt when it completes.
inline std::optional<int> FailureOf(const std::function<void()>& run) {
  const std::optional<Failure> failure = FailureFrom(run);
  return failure ? std::optional<int>(failure->code) : std::nullopt;
}

}  // namespace quillmere
