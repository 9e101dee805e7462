// The text that names a table row by its own inputs when one of its checks
// fails:
//   SCOPED_TRACE(suite_test::RowTrace("path", c.path, "size", c.size));
// reads  path="Software\\Haldrun", size=4
// Texts are quoted, with the backslash, the quote and every byte outside
// printable ASCII shown as \xNN, and a run of eight or more equal bytes as
// {200 x p}; a null text reads null. Numbers read as the stream prints them,
// or as 0x... through Hex. Free of <windows.h>, for the native build too.
#pragma once

#include <cstddef>
#include <cstring>
#include <sstream>
#include <string>
#include <type_traits>

namespace suite_test {

// A text given by its length, NULs included.
struct Bytes {
  Bytes(const char* text, std::size_t length) : data(text), size(length) {}
  const char* data;
  std::size_t size;
};

// A number shown in hexadecimal.
struct Hex {
  explicit Hex(unsigned long long number) : value(number) {}
  unsigned long long value;
};

inline std::string Quoted(const char* text, std::size_t length) {
  if (!text) return "null";
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (std::size_t i = 0; i < length;) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    std::string shown;
    if (byte == '\\' || byte == '"') {
      shown = {'\\', static_cast<char>(byte)};
    } else if (byte >= 0x20 && byte < 0x7F) {
      shown = static_cast<char>(byte);
    } else {
      shown = {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 15]};
    }
    std::size_t run = 1;
    while (i + run < length && text[i + run] == text[i]) ++run;
    if (run >= 8) {
      out += "{" + std::to_string(run) + " x " + shown + "}";
      i += run;
    } else {
      out += shown;
      ++i;
    }
  }
  return out + "\"";
}

// One field's value as the trace shows it.
template <typename T>
std::string Shown(const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    return Quoted(value.data(), value.size());
  } else if constexpr (std::is_same_v<T, Bytes>) {
    return Quoted(value.data, value.size);
  } else if constexpr (std::is_same_v<T, Hex>) {
    std::ostringstream out;
    out << "0x" << std::uppercase << std::hex << value.value;
    return out.str();
  } else if constexpr (std::is_convertible_v<const T&, const char*>) {
    const char* text = value;
    return Quoted(text, text ? std::strlen(text) : 0);
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, char>) {
    return Quoted(&value, 1);
  } else if constexpr (std::is_integral_v<T> && sizeof(T) == 1) {
    return std::to_string(static_cast<int>(value));
  } else {
    std::ostringstream out;
    out << value;
    return out.str();
  }
}

inline void AppendRowFields(std::string&) {}

template <typename T, typename... Rest>
void AppendRowFields(std::string& out, const char* name, const T& value, const Rest&... rest) {
  if (!out.empty()) out += ", ";
  out += name;
  out += '=';
  out += Shown(value);
  AppendRowFields(out, rest...);
}

// Pairs of field name and value, joined as  name=value, name=value.
template <typename... Fields>
std::string RowTrace(const Fields&... fields) {
  static_assert(sizeof...(fields) % 2 == 0, "RowTrace takes pairs of name and value");
  std::string out;
  AppendRowFields(out, fields...);
  return out;
}

}  // namespace suite_test
