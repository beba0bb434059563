// ByteSource and ByteSink: where the answers' input comes from and their output goes.
#pragma once

#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace quillmere {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Some bytes into `into`, waiting for them if none is ready: how many;
  // 0 at the end of the input, or after a failure, which Error() then gives.
  virtual std::size_t Read(std::span<char> into) = 0;
  // Whether Read would return without waiting.
  virtual bool Ready() = 0;
  // The errno of a failed read; 0 while none failed.
  virtual int Error() const = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // All the bytes, or false once a write failed, which Error() then gives.
  virtual bool Write(std::string_view bytes) = 0;
  virtual int Error() const = 0;
};

// "standard output: No space left on device", as the messages give a failure.
inline std::string FailureText(std::string_view stream, int error) {
  return std::string(stream) + ": " + std::strerror(error);
}

}  // namespace quillmere
