/*
 * Defines the key strings as shared constants that are compared whole. A scan code key has two
 * bytes, so it cannot equal a character: F2 is 0 and 60, while '<' is the single byte 60.
 */
#pragma once
// The key strings the programs compare: a character, or character 0 and a scan code.
#include <string>

namespace kelp::keys {

// The brace list stores both bytes; a plain literal beginning with '\0' would be read as an empty
// string.
inline std::string extended(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

inline const std::string CtrlC{'\x03'};
inline const std::string Backspace{'\x08'};
inline const std::string Tab{'\x09'};
inline const std::string Enter{'\x0d'};
inline const std::string Esc{'\x1b'};
inline const std::string Plus{'+'};
inline const std::string F1 = extended(59);
inline const std::string F2 = extended(60);
inline const std::string F3 = extended(61);
inline const std::string F4 = extended(62);
inline const std::string F5 = extended(63);
inline const std::string Home = extended(71);
inline const std::string Up = extended(72);
inline const std::string PgUp = extended(73);
inline const std::string Left = extended(75);
inline const std::string Right = extended(77);
inline const std::string End = extended(79);
inline const std::string Down = extended(80);
inline const std::string PgDn = extended(81);
inline const std::string Ins = extended(82);
inline const std::string Del = extended(83);
inline const std::string AltF2 = extended(105);

}  // namespace kelp::keys
