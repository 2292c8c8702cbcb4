#ifndef MATICE_FAILURE_EXCEPTIONS_H
#define MATICE_FAILURE_EXCEPTIONS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// A failure that ends the run: its class name and message for the report,
// and the code position where it arose. A failure is built where it happens
// and handed straight to its report; it is never thrown.
class Exception {
 public:
  explicit Exception(std::u16string_view message, const void* position = nullptr)
      : Exception(u"Exception", message, position) {}

  [[nodiscard]] std::u16string_view ClassName() const { return className_; }
  [[nodiscard]] std::u16string_view Message() const { return {message_.data(), messageLength_}; }
  [[nodiscard]] const void* Position() const { return position_; }

 protected:
  Exception(std::u16string_view className, std::u16string_view message,
            const void* position) noexcept;
  void SetMessage(std::u16string_view message) noexcept;
  void SetPosition(const void* position) { position_ = position; }

 private:
  std::u16string_view className_;
  std::array<char16_t, 64> message_{};
  std::size_t messageLength_ = 0;
  const void* position_ = nullptr;
};

// The failure of a checked console statement, with its I/O error code.
class EInOutError : public Exception {
 public:
  EInOutError(std::int32_t code, const void* position);

  [[nodiscard]] std::int32_t ErrorCode() const { return errorCode_; }

 private:
  std::int32_t errorCode_;
};

// A failure of the memory the program asks for.
class EHeapException : public Exception {
 protected:
  using Exception::Exception;
};

// Memory that ran out. There is one, made before it can be needed, so that
// reporting it asks for no memory.
class EOutOfMemory : public EHeapException {
 public:
  EOutOfMemory() noexcept : EHeapException(u"EOutOfMemory", u"Out of memory", nullptr) {}

  // Records where memory ran out this time.
  void RanOutAt(const void* position) { SetPosition(position); }
};

// The exception route: set up at the end of start-up, removed when the run
// ends. While it is set up a failure is reported as an exception; outside it
// memory that runs out ends the run with a run-time error instead.
void SetUpExceptionRoute();
void RemoveExceptionRoute();

// The one EOutOfMemory while the route is set up; null outside it.
EOutOfMemory* OutOfMemory();

#endif
