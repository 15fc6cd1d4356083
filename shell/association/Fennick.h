#pragma once

// The exports of libfennick.so, which the setup program calls by name: the program made known to
// the desktop (its desktop entry) and made the current user's choice for PDF files, or that
// choice given back. Texts are UTF-16; the four procedures report nothing, IsAssociated tells.
#include <cstdint>

extern "C" {
// Writes the desktop entry of the program in the folder (folder + "/zelkpdf").
using RegisterApplicationFunction = void (*)(const char16_t* folder);
// Removes the program's desktop entry; nothing when there is none.
using UnRegisterApplicationFunction = void (*)();
// Keeps the choice in force as "previous association" and makes the program the choice.
using SetAssociationFunction = void (*)();
// Gives the kept choice back; nothing when none is kept.
using RestoreAssociationFunction = void (*)();
// Whether the program is the choice (one byte).
using IsAssociatedFunction = bool (*)();
}
