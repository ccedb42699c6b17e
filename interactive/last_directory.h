// Handing the final directory to the shell that started the program: a
// program can't change its parent's directory, so when TROVEX_LASTDIR names
// a file, the directory is written there and a shell function changes into it.
#pragma once

namespace trovex {

inline constexpr char kLastDirectoryVariable[] = "TROVEX_LASTDIR";

// Writes the current directory (host form, no line end) into the file named
// by TROVEX_LASTDIR; does nothing when the variable is unset or empty.
// False when the file could not be written.
bool SaveLastDirectory();

}  // namespace trovex
