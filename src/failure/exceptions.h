#ifndef MATICE_FAILURE_EXCEPTIONS_H
#define MATICE_FAILURE_EXCEPTIONS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// A failure that ends the run: its class name and message for the report,
// and the code position where it arose. Failures are raised as pointers to
// objects in static storage and caught only at the top of the run, so raising
// one needs no memory.
class Exception {
 public:
  explicit Exception(std::u16string_view message) : Exception(u"Exception", message) {}

  [[nodiscard]] std::u16string_view ClassName() const { return className_; }
  [[nodiscard]] std::u16string_view Message() const { return {message_.data(), messageLength_}; }
  [[nodiscard]] const void* Position() const { return position_; }

  // Records the position and raises the failure.
  [[noreturn]] void RaiseAt(const void* position);

 protected:
  Exception(std::u16string_view className, std::u16string_view message);
  void SetMessage(std::u16string_view message);

 private:
  std::u16string_view className_;
  std::array<char16_t, 64> message_{};
  std::size_t messageLength_ = 0;
  const void* position_ = nullptr;
};

// The failure of a checked console statement, with its I/O error code.
class EInOutError : public Exception {
 public:
  explicit EInOutError(std::int32_t code);

  [[nodiscard]] std::int32_t ErrorCode() const { return errorCode_; }

 private:
  std::int32_t errorCode_;
};

// A failure of the memory the program asks for.
class EHeapException : public Exception {
 protected:
  using Exception::Exception;
};

// Memory that ran out.
class EOutOfMemory : public EHeapException {
 public:
  EOutOfMemory() : EHeapException(u"EOutOfMemory", u"Out of memory") {}
};

#endif
