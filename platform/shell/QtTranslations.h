// Qt's own texts in German. The program speaks German, and so must what Qt draws for it: the
// file, printer, colour and input dialogs ("Suchen in:", "Abbrechen", "… existiert bereits"),
// the standard buttons, and the key names in the menus' shortcuts (Strg, Umschalt, Einfg,
// Entf). The translations are Qt's own catalogues as the system installs them.
#pragma once

namespace dv::shell
{

// Loads Qt's German catalogue into the application (once; later calls do nothing). False when
// the catalogue is not installed: Qt's English texts then stay, and the log says why.
bool installQtTranslations();

// Takes the catalogue out again (tests that look at Qt's own texts).
void removeQtTranslations();

} // namespace dv::shell
