#pragma once

#include <string>

namespace tabwell::components {

// Turns a field's edit mask ("mask;save literals;blank character") into the input mask of a Qt line edit.
// Mapped: L l (letter), A a (letter or digit), C c (any character), 0 9 (digit), # (digit or sign), > < <>
// (case), \ (the next character literally), : and / (the time and date separators of the regional
// settings), _ (a blank), every other character as a literal, and the blank character (by default "_"). Not
// mapped: ! (blanks trimmed at the front; the edit keeps its blanks at the end) and the save-literals flag:
// the text the edit returns always holds the literals. An empty mask gives the empty input mask (no mask).
std::string InputMaskFromEditMask(const std::string& editMask, char dateSeparator, char timeSeparator);

} // namespace tabwell::components
