// The assistant's lists: the name input of countries, regions, sites and quality levels, the
// questions before a delete, the rules of the cursors (short keys, cascades) and the pictures.
#include "dialogs/DVLGL.h"

#include "core/DVLNGClass.h"
#include "core/ErrorText.h"
#include "core/Secrets.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "data/ReferenceRules.h"
#include "platform/db/Error.h"
#include "platform/dbui/DBControls.h"
#include "platform/shell/Services.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>

using dv::dbui::DBNavigator;
using dv::shell::MsgIcon;

// For each list, returns its cursor, data source and name field, the list whose row it needs as
// master, and that master cursor. Countries have no master cursor, so their masterList is never
// consulted. Any value other than the three named ones yields the quality parts.
TLGLForm::ListParts TLGLForm::Parts(NameList list)
{
    switch (list) {
    case NameList::Countries:
        return {&TLand, &DLand, "L_Name", NameList::Countries, nullptr};
    case NameList::Regions:
        return {&TGebiet, &DGebiet, "G_Name", NameList::Countries, &TLand};
    case NameList::Sites:
        return {&TLage, &DLage, "La_Name", NameList::Regions, &TGebiet};
    case NameList::Qualities:
        break;
    }
    return {&TKlass, &DKlass, "Q_Name", NameList::Countries, &TLand};
}

// Quality levels have no caption label. The other words come from the list captions, so they
// follow the language only after TranslateCaptions has run.
QString TLGLForm::ListWord(NameList list) const
{
    if (list == NameList::Qualities)
        return LangText(40917, "Qualität");
    return m_listCaption[int(list)]->text();
}

// Site names are stored as enciphered bytes and read back through the cipher. All other names are
// plain strings.
QString TLGLForm::CurrentName(NameList list)
{
    const ListParts p = Parts(list);
    dv::db::Field *f = p.table->field(QString::fromLatin1(p.nameField));
    return list == NameList::Sites ? CipherSiteName(f->asBytes(), true) : f->asString();
}

// With flag false the bytes are read as plain Cp1252 text. Every call in these files passes true.
QString TLGLForm::CipherSiteName(const QByteArray &stored, bool flag) const
{
    return flag ? DecipherSiteName(HSCrypt1, m_dataKey, stored) : DecodeCp1252(stored);
}

// Counterpart of the decoding overload. Names written here are read back with the same function
// and key.
QByteArray TLGLForm::CipherSiteName(const QString &name, bool flag) const
{
    return flag ? EncipherSiteName(HSCrypt1, m_dataKey, name) : EncodeCp1252(name);
}

void TLGLForm::ShowError(const std::exception &e)
{
    dv::shell::messageDlg(dv::ErrorText(e), MsgIcon::Error, dv::shell::kOk);
}

// Shortens text to the field's size and tells the user when anything was cut. Byte fields count
// Cp1252 bytes, so the text is encoded, cut and decoded back. String fields of size 0 are left
// uncut. Example: "Sonnenhang Süd" in a field of size 10 is stored as "Sonnenhang" after the
// notice.
QString TLGLForm::FittedText(dv::db::Field &field, const QString &text)
{
    QString fitted = text;
    if (field.isBytes())
        fitted = DecodeCp1252(EncodeCp1252(text).left(field.size()));
    else if (field.size() > 0)
        fitted = text.left(field.size());
    if (fitted != text)
        dv::shell::messageDlg(
            FormatText(LangText(40956, "Der Text passt nicht unverändert in das Feld und wird "
                                       "als \"%s\" gespeichert."),
                       fitted),
            MsgIcon::Information, dv::shell::kOk);
    return fitted;
}

// --- Name input -------------------------------------------------------------------------------

void TLGLForm::DBNavButtonCheck(NameList list, DBNavigator::Button button)
{
    const ListParts p = Parts(list);
    dv::db::Table &t = *p.table;
    // A closed cursor ignores every button.
    if (!t.isActive())
        return;
    const QString word = ListWord(list) + QLatin1Char(' ');
    // Insert prompts for a name that starts empty. NameQuery puts the cursor into edit only when
    // it is not editing already.
    if (button == DBNavigator::Insert) {
        NameQuery(list, word + LangText(40951, "hinzufügen"), QString());
    } else if (button == DBNavigator::Edit) {
        // A double click into the grid: changes pending on the row are saved first, so that
        // cancelling the name input takes back nothing but the name.
        try {
            if (t.state() == dv::db::DatasetState::Edit)
                t.checkBrowseMode();
        } catch (const dv::db::Abort &) {
            return;
        } catch (const std::exception &e) {
            ShowError(e);
            return;
        }
        // An empty cursor that is not inserting has no row to rename.
        if (t.isEmpty() && t.state() != dv::db::DatasetState::Insert)
            return;
        NameQuery(list, word + LangText(40952, "ändern"), CurrentName(list));
    }
}

bool TLGLForm::NameQuery(NameList list, const QString &caption, const QString &value)
{
    const ListParts p = Parts(list);
    dv::db::Table &t = *p.table;
    const dv::shell::InputRequest request{caption, LangText(40950, "Name") + QLatin1Char(':'),
                                          value};
    QString name;
    // The prompt repeats until a non-empty trimmed name is typed. Only an empty name loops, so the
    // repeated prompt also starts empty.
    for (dv::shell::InputRequest ask = request;; ask.value = name) {
        const std::optional<QString> typed = dv::shell::prompter().input(ask);
        // Cancelling the prompt cancels the cursor as well, which drops a freshly inserted row or
        // any pending edits.
        if (!typed) {
            t.cancel();
            return false;
        }
        name = typed->trimmed();
        if (!name.isEmpty())
            break;
        dv::shell::messageDlg(LangText(40955, "Bitte geben Sie einen Namen ein."),
                              MsgIcon::Information, dv::shell::kOk);
    }
    try {
        if (!t.isEditing())
            t.edit();
        dv::db::Field *f = t.field(QString::fromLatin1(p.nameField));
        // The plain name is fitted first. For sites the fitted text is then enciphered before
        // storing.
        name = FittedText(*f, name);
        if (list == NameList::Sites)
            f->setAsBytes(CipherSiteName(name, true));
        else
            f->setAsString(name);
        // post triggers beforePost, which fills missing short keys for countries, regions and
        // sites.
        t.post();
        return true;
    } catch (const dv::db::Abort &) {
    } catch (const std::exception &e) {
        t.cancel();
        ShowError(e);
        return false;
    }
    // Reached only after an Abort: the cursor is cancelled without a message.
    t.cancel();
    return false;
}

bool TLGLForm::RequireMaster(NameList masterList, dv::db::Table &master)
{
    // A master counts only when its cursor is open, has rows and is not inserting. Otherwise the
    // user is told which list to pick from, and false vetoes the action.
    if (master.isActive() && !master.isEmpty() && master.state() != dv::db::DatasetState::Insert)
        return true;
    dv::shell::messageDlg(FormatText(LangText(40957, "Bitte wählen Sie zuerst einen Eintrag der "
                                                     "Liste \"%s\"."),
                                     ListWord(masterList)),
                          MsgIcon::Information, dv::shell::kOk);
    return false;
}

bool TLGLForm::BeforeAction(NameList list, DBNavigator::Button button)
{
    const ListParts p = Parts(list);
    // Insert needs a master row on every list that has a master cursor. Countries need none.
    if (button == DBNavigator::Insert)
        return !p.master || RequireMaster(p.masterList, *p.master);
    // Buttons other than Delete pass, and quality deletes rely on their navigator's own question.
    if (button != DBNavigator::Delete || list == NameList::Qualities)
        return true;
    // The window's own question; the site list asks its standard question after it.
    return dv::shell::messageDlg(
               FormatText(LangText(90010, "Möchten Sie den Datensatz \"%s\" %slöschen?"),
                          CurrentName(list),
                          LangText(40953, "inkl. aller Untereinträge") + QLatin1Char(' ')),
               MsgIcon::Confirmation, dv::shell::kYesNo) == dv::shell::MsgResult::Yes;
}

// --- Rules of the cursors ---------------------------------------------------------------------

void TLGLForm::ConnectTableRules()
{
    dv::db::Database &db = m_damo.DbDV;
    // cascade builds a beforeDelete handler. It reads the row's id from key and lets rule delete
    // the dependent rows. When the rule reports more than zero, it sets m_winesChanged, which done
    // then passes on.
    const auto cascade = [this, &db](int (*rule)(dv::db::Database &, qint64), const char *key) {
        return [this, &db, rule, key](dv::db::Dataset &ds) {
            if (rule(db, ds.field(QString::fromLatin1(key))->asInteger()) > 0)
                m_winesChanged = true;
        };
    };
    TLand.beforeDelete = cascade(&dv::data::DeleteCountryDependants, "L_LandID");
    TGebiet.beforeDelete = cascade(&dv::data::DeleteRegionDependants, "G_GebietID");
    TLage.beforeDelete = cascade(&dv::data::DeleteSiteDependants, "La_LageID");
    TKlass.beforeDelete = cascade(&dv::data::DeleteQualityDependants, "Q_ID");
    // The vintage chart lists the whole country: rows of the deleted region went with it.
    TGebiet.afterDelete = [this](dv::db::Dataset &) {
        if (TJahr.isActive())
            TJahr.refresh();
    };
    for (dv::db::Table *t : {&TLand, &TGebiet, &TLage})
        t->beforePost = [this](dv::db::Dataset &ds) { AssignShortKeys(ds); };

    // The text handlers are attached every time the site cursor opens. Controls bound to La_Name
    // then show and write plain names while the stored bytes stay enciphered.
    TLage.afterOpen = [this](dv::db::Dataset &ds) {
        dv::db::Field *name = ds.field(QStringLiteral("La_Name"));
        name->onGetText = [this](dv::db::Field &f, QString &text, bool) {
            text = CipherSiteName(f.asBytes(), true);
        };
        name->onSetText = [this](dv::db::Field &f, const QString &text) {
            f.setAsBytes(CipherSiteName(text, true));
        };
    };
    // Every change on the vintage source goes to DJahrDataChange with the changed field.
    connect(&DJahr, &dv::db::DataSource::dataChanged, this,
            [this](dv::db::Field *f) { DJahrDataChange(f); });
}

void TLGLForm::AssignShortKeys(dv::db::Dataset &ds)
{
    dv::db::Database &db = m_damo.DbDV;
    const auto field = [&ds](const char *name) { return ds.field(QString::fromLatin1(name)); };
    // A new row of a list is known to the lookups by its short key, and a region or site also
    // names its master's key.
    const auto fill = [](dv::db::Field *f, const std::function<QString()> &value) {
        // Only empty keys are filled, so a key assigned earlier stays when the row is edited
        // again.
        if (f->isNull())
            f->setAsString(value());
    };
    if (&ds == &TLand) {
        fill(field("L_Key"), [&] {
            return dv::data::NewShortKey(db, QStringLiteral("WLand"), QStringLiteral("L_Key"),
                                         field("L_Name")->asString(), QStringLiteral("L"));
        });
    } else if (&ds == &TGebiet) {
        fill(field("G_Key"), [&] {
            return dv::data::NewShortKey(db, QStringLiteral("WGebiet"), QStringLiteral("G_Key"),
                                         field("G_Name")->asString(), QStringLiteral("G"));
        });
        // The master key comes from the current TLand row, which is the country the region cursor
        // is linked to.
        fill(field("G_LandKey"),
             [this] { return TLand.field(QStringLiteral("L_Key"))->asString(); });
    } else if (&ds == &TLage) {
        // Not from the name: that is stored enciphered.
        fill(field("La_Key"), [&] {
            return dv::data::NewShortKey(db, QStringLiteral("WLagen"), QStringLiteral("La_Key"),
                                         QString(), QStringLiteral("L"));
        });
        // In the same way, a site takes the key of the current region row.
        fill(field("La_GebietKey"),
             [this] { return TGebiet.field(QStringLiteral("G_Key"))->asString(); });
    }
}

// --- Pictures ---------------------------------------------------------------------------------

void TLGLForm::DBImageImportDblClick(dv::dbui::DBImage *image)
{
    dv::db::Dataset *t = image->dataset();
    dv::db::Field *field = image->field();
    if (!t || !field)
        return;
    // With no row to hold the picture, the user is asked to pick one. For a region picture the
    // message names the region list; for any other it names the country list.
    if (t->isEmpty() && t->state() != dv::db::DatasetState::Insert) {
        RequireMaster(t == &TGebiet ? NameList::Regions : NameList::Countries,
                      t == &TGebiet ? TGebiet : TLand);
        return;
    }
    dv::shell::FileDialogRequest request;
    request.title = QStringLiteral("Etikettdatei importieren");
    request.folder = QDir::currentPath();
    request.filter = QStringLiteral("Bitmap (*.bmp)| *.bmp");
    request.mustExist = true;
    const std::optional<QString> path = dv::shell::fileDialogs().openFile(request);
    if (!path)
        return;

    QFile file(*path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    QImage picture;
    // Only content that loads as BMP is imported. An empty or unreadable file ends the import with
    // a warning.
    if (bytes.isEmpty() || !picture.loadFromData(bytes, "BMP")) {
        dv::shell::messageDlg(
            FormatText(LangText(40958, "Die Datei \"%s\" ist keine lesbare Bitmap-Grafik."),
                       QDir::toNativeSeparators(*path)),
            MsgIcon::Warning, dv::shell::kOk);
        return;
    }
    // A bitmap larger than the picture control only brings a notice and is still imported. For
    // example, a 200 x 100 flag exceeds the 120 x 80 control.
    if (picture.height() > image->height() || picture.width() > image->width())
        dv::shell::messageDlg(
            FormatText(QStringLiteral("Die Grafik überschreitet die empfohlende Größe von %s x %s "
                                      "Pixel"),
                       image->height(), image->width()),
            MsgIcon::Information, dv::shell::MsgButtons(dv::shell::MsgButton::Yes));
    if (t->isEditing()) {
        // The picture is stored with a save of its own; other changes must not ride along.
        dv::shell::messageDlg(LangText(40959, "Bitte speichern oder verwerfen Sie zuerst die "
                                              "Änderungen des Eintrags."),
                              MsgIcon::Information, dv::shell::kOk);
        return;
    }
    try {
        t->edit();
        // The file's bytes are stored exactly as read, not the decoded image.
        field->setAsBytes(bytes);
        t->post();
    } catch (const dv::db::Abort &) {
        t->cancel();
    } catch (const std::exception &e) {
        t->cancel();
        ShowError(e);
    }
}

void TLGLForm::DBIGebietKeyDown(dv::dbui::DBImage *image)
{
    dv::db::Dataset *t = image->dataset();
    dv::db::Field *field = image->field();
    if (!t || !field || (t->isEmpty() && t->state() != dv::db::DatasetState::Insert))
        return;
    try {
        if (!t->isEditing())
            t->edit();
        // The field is only cleared here. The row stays in edit until something posts it, such as
        // PostPending on closing, or Escape cancels it.
        field->clear();
    } catch (const std::exception &e) {
        ShowError(e);
    }
}
