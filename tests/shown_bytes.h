#ifndef MATICE_TESTS_SHOWN_BYTES_H
#define MATICE_TESTS_SHOWN_BYTES_H

#include <string>
#include <string_view>

// Bytes as a C string literal would show them: what a failing test or the
// fuzzer's account prints of an output or an input.
inline std::string ShownBytes(std::string_view bytes) {
  std::string shown = "\"";
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\r') {
      shown += "\\r";
    } else if (byte == '"' || byte == '\\') {
      shown += '\\';
      shown += byte;
    } else if (code < 0x20 || code >= 0x7F) {
      constexpr std::string_view Digits = "0123456789ABCDEF";
      shown += "\\x";
      shown += Digits[code >> 4];
      shown += Digits[code & 0xF];
    } else {
      shown += byte;
    }
  }
  return shown + "\"";
}

#endif
