// Telling the user that a text did not fit its field unchanged, and what is stored instead
// (a wine's name, an address's short name, an A.P. number typed or pasted longer than the
// field holds):
//   90231  the text is stored cut, in the field named by its caption
//   40956  the same for a field without a caption (the country assistant's wording)
#pragma once

#include <QString>

class TDVLanguage;

// In the program's language (LangText).
void TellTextCut(const QString &fieldCaption, const QString &stored);
// In the words of a language object of the caller's own (a library's window).
void TellTextCut(const TDVLanguage &language, const QString &fieldCaption, const QString &stored);
