// Opening a web or mail address for the user (a stored address, a help page, a web search).
// Only http, https and mailto addresses are handed to the desktop (dv::shell::storedAddressUrl);
// what cannot be opened is told instead of being dropped without a word:
//   90216  no browser could be started for a web address
//   90217  no mail program could be started for a mail address
//   90218  the text is no web or mail address
#pragma once

#include <QString>
#include <QUrl>

// Opens the address; false when it was not opened (the user has been told why).
bool OpenAddressForUser(const QString &address);
// The same for an address already checked to be http, https or mailto.
bool OpenUrlForUser(const QUrl &url);
