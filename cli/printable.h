#ifndef REVIDEVED_CLI_PRINTABLE_H
#define REVIDEVED_CLI_PRINTABLE_H

// Text from outside (a file's numbers, a document's names and values) as a terminal may show it.

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <string>

// Escapes more than the window's WithControlsEscaped (sheetrules.h): text for a terminal and for
// scripts that read it back, where a mark that reorders text or a lone backslash misleads too.
// The text in UTF-8, every character that would act on a terminal or change what it shows written
// as JSON writes it, \u and four hex digits: the C0 and C1 controls and DEL (an escape sequence can
// set the title or clear the screen, a line break forge a line), a surrogate that stands alone (a
// byte that the code page gives no character for, as the export writes it), the marks and
// controls that reorder text (U+061C, U+200E-200F, U+202A-202E, U+2066-2069), those that hide it
// (U+200B-200D, U+2060-2064, U+FEFF) and the line and paragraph separators (U+2028-2029); and every
// character that shows as a space but is none, or as nothing: the other spaces (U+00A0, U+2000-200A,
// U+202F, U+205F, U+3000), the soft hyphen (U+00AD), the fillers and selectors that have no mark of
// their own (U+034F, U+115F-1160, U+17B4-17B5, U+180B-180F, U+3164, U+FE00-FE0F, U+FFA0,
// U+FFF9-FFFB), and the tags and selectors of plane 14 (U+E0000-E0FFF, as a pair of escapes). A
// backslash is doubled, so that "\u0007" cannot stand for a written one.
std::string TerminalSafe(const wxString& text);

// The incoming numbers as the sheet writes them (numberstext.h), every one quoted and "" for an
// empty one, made printable as TerminalSafe makes text; the quoting has doubled each backslash
// already.
std::string TerminalSafeNumbers(const wxArrayString& numbers);

// Appends the character `c` (a code point) to `out` in UTF-8.
void AppendUtf8(std::string& out, uint32_t c);

// The same for text that is UTF-8 already: a byte that is not part of a UTF-8 character counts as
// a lone surrogate, U+DC00 plus the byte.
std::string TerminalSafeUtf8(const std::string& utf8);

#endif
