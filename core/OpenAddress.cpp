/*
 * Opens web and mail addresses through the desktop and tells the user, with a warning box,
 * whenever that does not happen. OpenAddressForUser first turns the text into a URL with
 * storedAddressUrl, then hands it on to OpenUrlForUser.
 */
#include "core/OpenAddress.h"

#include "core/DVLNGClass.h"
#include "core/TextFormat.h"
#include "platform/shell/Services.h"

bool OpenAddressForUser(const QString &address)
{
    const std::optional<QUrl> url = dv::shell::storedAddressUrl(address);
    // A text that yields no URL is named to the user, trimmed, and is never passed to the desktop.
    if (!url) {
        dv::shell::messageDlg(
            FormatText(LangText(90218, "\"%s\" ist keine gültige Internet- oder E-Mail-Adresse "
                                       "und wird nicht geöffnet."),
                       address.trimmed()),
            dv::shell::MsgIcon::Warning, dv::shell::kOk);
        return false;
    }
    return OpenUrlForUser(*url);
}

bool OpenUrlForUser(const QUrl &url)
{
    // Only a failed desktop open reaches the messages below.
    if (dv::shell::opener().openUrl(url))
        return true;
    // The desktop found no program for the address (no browser or mail program set up).
    const bool mail = url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0;
    // For mailto the URL's path is shown, which is the recipient address; for web addresses it is
    // the display form of the whole URL.
    const QString text =
        mail ? FormatText(LangText(90217, "Die E-Mail an \"%s\" konnte nicht begonnen werden: "
                                          "Es wurde kein E-Mail-Programm gefunden."),
                          url.path())
             : FormatText(LangText(90216, "Die Adresse \"%s\" konnte nicht geöffnet werden: Es "
                                          "wurde kein Internetbrowser gefunden."),
                          url.toDisplayString());
    dv::shell::messageDlg(text, dv::shell::MsgIcon::Warning, dv::shell::kOk);
    return false;
}
