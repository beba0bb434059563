// StringStore: the fixed space that every string of the program lives in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/single/failure.h"

namespace quillmere {

class StringStore {
 public:
  static constexpr int kCapacity = 61278;

  // A string of length L >= 1 costs L rounded up to even, plus 2; "" is free.
  static constexpr int Cost(std::size_t length) {
    return length == 0 ? 0 : static_cast<int>((length + 1) / 2 * 2 + 2);
  }

  int BytesInUse() const { return in_use_; }

  // Counts `cost` more bytes, or fails with "Out of string space".
  void Reserve(int cost, SourcePlace where = SourcePlace::Current());
  void Release(int cost);

 private:
  int in_use_ = 0;
};

// A string that lives in the store: its cost counts from the moment it is
// made (its inputs still live) until it is destroyed.
class StoredString {
 public:
  explicit StoredString(StringStore& store, std::string_view bytes = {},
                        SourcePlace where = SourcePlace::Current());
  StoredString(const StoredString& other);  // places a second copy
  StoredString(StoredString&& other) noexcept;
  StoredString& operator=(const StoredString& other);
  StoredString& operator=(StoredString&& other) noexcept;  // old value released last
  ~StoredString();

  std::string_view View() const { return bytes_; }
  StringStore& Store() const { return *store_; }

 private:
  StringStore* store_;
  std::string bytes_;
};

// The string operations the program uses, each failing as the store does.
int Length(const StoredString& s);
StoredString OneByteString(StringStore& store, int code,
                           SourcePlace where = SourcePlace::Current());
int Compare(const StoredString& a, const StoredString& b);  // <0, 0 or >0, bytes unsigned
StoredString Join(const StoredString& a, const StoredString& b,
                  SourcePlace where = SourcePlace::Current());
StoredString LeftPart(const StoredString& s, int n, SourcePlace where = SourcePlace::Current());
void Assign(StoredString& variable, StoredString value);

}  // namespace quillmere
