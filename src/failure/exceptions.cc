/*
 * Builds the failure objects whose class name, message and position a report reads. The message is
 * copied into an array inside the object, so building one allocates nothing, while the class name
 * stays a view whose text must outlive the object. The out-of-memory object exists in advance, and
 * the route functions only switch the pointer to it on and off.
 */
#include "failure/exceptions.h"

#include <algorithm>
#include <span>

#include "failure/text_out.h"

namespace {

struct CodeMessage {
  std::int32_t code;
  std::u16string_view message;  // cppcheck-suppress unusedStructMember ; read through find_if
};

// Codes with a message of their own; every other code reads "I/O error"
// and the number.
constexpr std::array<CodeMessage, 7> InOutErrorMessages{{
    {2, u"File not found"},
    {3, u"I/O error 3"},
    {4, u"Too many open files"},
    {5, u"File access denied"},
    {100, u"Read beyond end of file"},
    {101, u"Disk full"},
    {106, u"Invalid numeric input"},
}};

void PutInOutErrorMessage(TextOut& out, std::int32_t code) {
  const auto* entry = std::find_if(InOutErrorMessages.begin(), InOutErrorMessages.end(),
                                   [code](const CodeMessage& row) { return row.code == code; });
  if (entry != InOutErrorMessages.end()) {
    Put(out, entry->message);
    return;
  }
  Put(out, u"I/O error ");
  PutDecimal(out, code);
}

// Made at start-up, before it can be needed; the route hands it out.
EOutOfMemory OutOfMemoryObject;
EOutOfMemory* OutOfMemoryInstance = nullptr;

}  // namespace

Exception::Exception(std::u16string_view className, std::u16string_view message,
                     const void* position) noexcept
    : className_(className), position_(position) {
  SetMessage(message);
}

// Cuts text beyond the 64 units of message_ without a sign of it.
void Exception::SetMessage(std::u16string_view message) noexcept {
  messageLength_ = std::min(message.size(), message_.size());
  std::copy_n(message.begin(), messageLength_, message_.begin());
}

// The base starts with an empty message, since the text depends on the code: 5 gives "File access
// denied", 7 gives "I/O error 7". The longest, 23 units, fits the 32.
EInOutError::EInOutError(std::int32_t code, const void* position)
    : Exception(u"EInOutError", {}, position), errorCode_(code) {
  std::array<char16_t, 32> message;
  TextOut out{message};
  PutInOutErrorMessage(out, code);
  SetMessage(Written(out));
}

void SetUpExceptionRoute() { OutOfMemoryInstance = &OutOfMemoryObject; }

void RemoveExceptionRoute() { OutOfMemoryInstance = nullptr; }

EOutOfMemory* OutOfMemory() { return OutOfMemoryInstance; }
