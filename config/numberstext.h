#ifndef REVIDEVED_UI_NUMBERSTEXT_H
#define REVIDEVED_UI_NUMBERSTEXT_H

// The incoming numbers as one line of text, as the sheet shows them and as people type them.

#include <wx/arrstr.h>
#include <wx/string.h>

// Reads numbers separated by spaces and/or one comma ("11, 12 13"), each bare or in quotes; a
// quoted one may hold a comma or a space ("9,10"), \" and \\ in it stand for " and \, and ""
// is an empty number. Text that cannot be read without guessing (a quote left open, a quote
// glued to other characters, a comma with no number on one side) gives false, and `numbers`
// is left as it was: nothing typed is taken in part.
bool SplitNumbers(const wxString& text, wxArrayString* numbers);

// Every number quoted, with the escapes above, separated by a space: "11" "12". What the
// toolkit's own list property writes, and what SplitNumbers reads back unchanged.
wxString JoinNumbers(const wxArrayString& numbers);

// One number as JoinNumbers writes it: "" for an empty one, "\"\"" for two quote marks.
wxString QuotedNumber(const wxString& number);

#endif
