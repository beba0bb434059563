/*
 * Charges strings against one byte budget; the characters themselves sit in ordinary std::string
 * members, and the store keeps only a running total. Constructing or copying a StoredString
 * reserves its cost, moving hands the charge over, and destruction releases it. The charge is
 * recomputed from the current length, so bytes_ must never change without the total following.
 */
#include "console/string_store.h"

#include <cassert>
#include <utility>

#include "console/single/failure.h"

namespace quillmere {

// With 61270 bytes in use 8 remain: a six-byte string (cost 8) fits, a seven-byte one (cost 10)
// fails.
void StringStore::Reserve(int cost, SourcePlace where) {
  assert(cost >= 0);
  // The free bytes are always gathered into one piece before giving up, so
  // the only question is whether the total fits.
  if (cost > kCapacity - in_use_) Fail(kOutOfStringSpace, where);
  in_use_ += cost;
}

void StringStore::Release(int cost) {
  assert(cost >= 0 && cost <= in_use_);
  in_use_ -= cost;
}

StoredString::StoredString(StringStore& store, std::string_view bytes, SourcePlace where)
    : store_(&store), bytes_(bytes) {
  store_->Reserve(StringStore::Cost(bytes_.size()), where);
}

StoredString::StoredString(const StoredString& other) : store_(other.store_), bytes_(other.bytes_) {
  store_->Reserve(StringStore::Cost(bytes_.size()));
}

StoredString::StoredString(StoredString&& other) noexcept
    : store_(other.store_), bytes_(std::move(other.bytes_)) {
  // A moved-from std::string has unspecified contents; leftovers would be released again by its
  // destructor.
  other.bytes_.clear();  // the emptied string costs nothing
}

StoredString& StoredString::operator=(const StoredString& other) {
  // The temporary copy is charged while the old value still counts, so there must be room for
  // both.
  if (this != &other) *this = StoredString(other);
  return *this;
}

StoredString& StoredString::operator=(StoredString&& other) noexcept {
  if (this != &other) {
    StringStore* old_store = store_;
    // Must be taken before bytes_ is overwritten, since the length is the only record of the
    // charge.
    const int old_cost = StringStore::Cost(bytes_.size());
    store_ = other.store_;
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
    old_store->Release(old_cost);
  }
  return *this;
}

StoredString::~StoredString() { store_->Release(StringStore::Cost(bytes_.size())); }

int Length(const StoredString& s) { return static_cast<int>(s.View().size()); }

StoredString OneByteString(StringStore& store, int code, SourcePlace where) {
  if (code < 0 || code > 255) Fail(kIllegalFunctionCall, where);
  const char byte = static_cast<char>(static_cast<unsigned char>(code));
  return StoredString(store, std::string_view(&byte, 1), where);
}

int Compare(const StoredString& a, const StoredString& b) {
  const std::string_view x = a.View();
  const std::string_view y = b.View();
  const std::size_t common = x.size() < y.size() ? x.size() : y.size();
  for (std::size_t i = 0; i < common; ++i) {
    // Unsigned, so byte 200 sorts after 65 even where char is signed.
    const int difference = static_cast<unsigned char>(x[i]) - static_cast<unsigned char>(y[i]);
    if (difference != 0) return difference;
  }
  return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

// The result is charged to the store of `a` while both inputs still count.
StoredString Join(const StoredString& a, const StoredString& b, SourcePlace where) {
  std::string joined;
  joined.reserve(a.View().size() + b.View().size());
  joined.append(a.View());
  joined.append(b.View());
  return StoredString(a.Store(), joined, where);
}

StoredString LeftPart(const StoredString& s, int n, SourcePlace where) {
  // Checked before the cast, which would turn -1 into a huge count and return the whole string.
  if (n < 0) Fail(kIllegalFunctionCall, where);
  return StoredString(s.Store(), s.View().substr(0, static_cast<std::size_t>(n)), where);
}

void Assign(StoredString& variable, StoredString value) {
  // `value` is already placed; the old value goes only now.
  variable = std::move(value);
}

}  // namespace quillmere
