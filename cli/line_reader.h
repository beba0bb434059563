// LineReader: the lines of standard input one at a time, in bounded memory.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/byte_streams.h"

namespace quillmere {

struct InputLine {
  std::string_view text;   // without its line end; valid until the next line is read
  std::size_t number = 0;  // from 1
  bool cut = false;        // longer than kMostKept: text is its start alone
};

class LineReader {
 public:
  // Far more than any value with blanks and the other fields of the
  // program's own output; the rest of a longer line is passed over unkept.
  static constexpr std::size_t kMostKept = 1024;

  // `before_waiting` runs before each read that would wait for the source,
  // so that what is answered so far goes out while the input is quiet.
  LineReader(ByteSource& source, std::function<void()> before_waiting);

  // The next line (the last may lack its end: LF, CR LF or CR alone), or nullopt at the end of the
  // input or once a read failed (source.Error() says which). A UTF-8
  // byte-order mark at the very start is passed over.
  std::optional<InputLine> Next();

 private:
  bool Fill();
  const char* LineEnd(const char* from) const;
  void Keep(std::string_view piece, InputLine& line);

  ByteSource& source_;
  std::function<void()> before_waiting_;
  std::vector<char> buffer_;
  std::size_t start_ = 0, end_ = 0;  // the bytes read and not yet taken
  std::string kept_;                 // a line that spans reads
  std::size_t number_ = 0;
  bool ended_ = false;
  bool after_cr_ = false;  // the last line ended at a CR that ended the buffer
};

}  // namespace quillmere
