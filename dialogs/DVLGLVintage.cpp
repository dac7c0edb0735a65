// The assistant's vintage chart: the rating slider with its four bands, the maturity and its
// colour, a new row, and the INIT command that lays out the last eighteen years of a region.
#include "dialogs/DVLGL.h"

#include "core/Colors.h"
#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "data/ReferenceRules.h"
#include "platform/db/Error.h"
#include "platform/dbui/DBControls.h"
#include "platform/shell/Services.h"

#include <QLabel>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSet>
#include <QSlider>

#include <algorithm>

using dv::shell::MsgIcon;

namespace
{

// The INIT span: with today's year Y, the years Y-18 through Y-1, eighteen years in all.
constexpr int INITYears = 18;

// An open dataset with rows counts, and so does an empty one in insert state; a closed dataset
// never does.
bool HasRow(const dv::db::Dataset &t)
{
    return t.isActive() && (!t.isEmpty() || t.state() == dv::db::DatasetState::Insert);
}

} // namespace

// A null field means the whole row changed, so both maturity and rating are refreshed; a change to
// any other field is ignored.
void TLGLForm::DJahrDataChange(dv::db::Field *field)
{
    if (field && field->name() != QLatin1String("J_Trinkreife") &&
        field->name() != QLatin1String("J_Bewertung"))
        return;
    const bool active = TJahr.isActive();
    // A closed dataset or a null maturity is painted with the colour for 0.
    dv::db::Field *maturity = active ? TJahr.field(QStringLiteral("J_Trinkreife")) : nullptr;
    QPalette palette = pTrinkreife->palette();
    palette.setColor(
        QPalette::Window,
        ColorFromBGR(MaturityColorOf(maturity && !maturity->isNull() ? maturity->asInteger() : 0)));
    pTrinkreife->setPalette(palette);

    // Showing a row moves the slider without writing: a rating outside the slider's range
    // stays as it is stored.
    dv::db::Field *rating = active ? TJahr.field(QStringLiteral("J_Bewertung")) : nullptr;
    if (!rating || rating->isNull()) {
        // -1 matches no legend, so every band goes dark.
        LightBand(-1);
        return;
    }
    const qint64 value = rating->asInteger();
    {
        // While the flag is set, TrackBar1Change ignores the change this setValue sends, so
        // showing a row never opens it for edit. The rollback clears the flag even if setValue
        // throws.
        QScopedValueRollback showing(m_showingRow, true);
        TrackBar1->setValue(
            int(std::clamp<qint64>(value, TrackBar1->minimum(), TrackBar1->maximum())));
    }
    // The band comes from the stored value, not the clamped one: a value above the maximum lights
    // its own band.
    LightBand(VintageBand(value));
}

// The band is lit even without a row. With a row, the row is put into edit if needed and the
// rating written; failures are shown, not passed on.
void TLGLForm::TrackBar1Change(int position)
{
    if (m_showingRow)
        return;
    LightBand(VintageBand(position));
    if (!HasRow(TJahr))
        return;
    try {
        if (!TJahr.isEditing())
            TJahr.edit();
        TJahr.field(QStringLiteral("J_Bewertung"))->setAsInteger(position);
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void TLGLForm::SetTrackPos(int band)
{
    // band indexes BandPositions without a check and must be a valid band.
    const int position = BandPositions[size_t(band)];
    // The same position again still writes it (the row may have no rating yet).
    if (TrackBar1->value() == position)
        TrackBar1Change(position);
    else
        TrackBar1->setValue(position);
}

// At most one legend is lit with a lime border; any band outside 0 to VintageBandCount-1, such as
// -1, leaves all of them black.
void TLGLForm::LightBand(int band)
{
    for (int i = 0; i < VintageBandCount; ++i) {
        QLabel *legend = m_bandLegends[size_t(i)];
        const bool lit = i == band;
        legend->setProperty("lit", lit);
        legend->setStyleSheet(
            lit ? QStringLiteral("QLabel { border: 2px solid lime; padding: 2px; }")
                : QStringLiteral("QLabel { border: 2px solid black; padding: 2px; }"));
    }
}

void TLGLForm::pTrinkreifeDblClick()
{
    // Clearing needs a row; a failed edit or clear is shown to the user.
    if (!HasRow(TJahr))
        return;
    try {
        if (!TJahr.isEditing())
            TJahr.edit();
        TJahr.field(QStringLiteral("J_Trinkreife"))->clear();
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void TLGLForm::DrawYearCell(QPainter &painter, const QRect &rect, int column, bool selected)
{
    // Only the first column of unselected rows is filled, so the selection colour stays visible. A
    // null maturity is painted as 0.
    if (column != 0 || selected)
        return;
    dv::db::Field *maturity = TJahr.field(QStringLiteral("J_Trinkreife"));
    painter.fillRect(rect,
                     ColorFromBGR(MaturityColorOf(maturity->isNull() ? 0 : maturity->asInteger())));
}

QVariant TLGLForm::CurrentRegionId() const
{
    // Rows made here belong to the region shown beside them, whatever their region text says,
    // so that deleting the region takes them along.
    if (!HasRow(TGebiet) || TGebiet.state() == dv::db::DatasetState::Insert)
        return {};
    return TGebiet.field(QStringLiteral("G_GebietID"))->value();
}

void TLGLForm::NewVintageRow()
{
    // Acts only on a freshly inserted row.
    if (TJahr.state() != dv::db::DatasetState::Insert)
        return;
    try {
        // The year starts as the first entry of DBCBJahr.
        TJahr.field(QStringLiteral("J_Jahr"))->setText(DBCBJahr->itemText(0));
        // The region's name may be longer than the row's region text: the user is told.
        dv::db::Field *regionText = TJahr.field(QStringLiteral("J_Gebiet_TXT"));
        regionText->setAsString(
            FittedText(*regionText, TGebiet.field(QStringLiteral("G_Name"))->asString()));
        // Null when the region has no stored row.
        TJahr.field(QStringLiteral("J_GebietID"))->setValue(CurrentRegionId());
        TJahr.field(QStringLiteral("J_LandISO"))
            ->setAsString(TLand.field(QStringLiteral("L_ISO3"))->asString());
        TJahr.field(QStringLiteral("J_LandID"))
            ->setValue(TLand.field(QStringLiteral("L_LandID"))->value());
    } catch (const std::exception &e) {
        ShowError(e);
        return;
    }
    // The focus lands on the region text with all of it selected, so typing replaces it.
    DBedRegionTXT->setFocus();
    DBedRegionTXT->selectAll();
}

void TLGLForm::spBtnINITClick()
{
    // Needs a stored country and an open TJahr.
    if (!HasRow(TLand) || TLand.state() == dv::db::DatasetState::Insert || !TJahr.isActive())
        return;
    const QString country = TLand.field(QStringLiteral("L_Name"))->asString();
    const auto *regionLabel = findChild<QLabel *>(QStringLiteral("lbRegionTXT"));
    const std::optional<QString> typed = dv::shell::prompter().input(
        {FormatText(LangText(40954, "Jahrgangstabelle für \"%s\" anlegen"), country),
         regionLabel->text(), TGebiet.field(QStringLiteral("G_Name"))->asString()});
    // The prompt was cancelled.
    if (!typed)
        return;
    QString region = typed->trimmed();
    if (region.isEmpty()) {
        dv::shell::messageDlg(LangText(40955, "Bitte geben Sie einen Namen ein."),
                              MsgIcon::Information, dv::shell::kOk);
        return;
    }
    // Fitted to J_Gebiet_TXT before the lookup, so the present years are searched under the text
    // that will be stored.
    region = FittedText(*TJahr.field(QStringLiteral("J_Gebiet_TXT")), region);
    const int year = dv::shell::clockService().today().year();
    if (dv::shell::messageDlg(FormatText(QStringLiteral("Möchten Sie für die Region \"%s\" alle "
                                                        "Jahrgänge von %s bis %s anlegen?"),
                                         region, year - INITYears, year - 1),
                              MsgIcon::Confirmation,
                              dv::shell::kYesNo) != dv::shell::MsgResult::Yes)
        return;

    const QVariant countryId = TLand.field(QStringLiteral("L_LandID"))->value();
    const QVariant regionId = CurrentRegionId();
    const QString iso3 = TLand.field(QStringLiteral("L_ISO3"))->asString();
    try {
        TJahr.checkBrowseMode();
        // Years the region already has in the chart are not laid out again.
        const QSet<qint64> present = dv::data::VintageYears(m_damo.DbDV, countryId, region);
        QList<int> missing;
        // Newest first: if Y-1 and Y-5 are present, the other sixteen are appended from Y-2 down
        // to Y-18.
        for (int y = year - 1; y >= year - INITYears; --y)
            if (!present.contains(y))
                missing << y;
        if (missing.isEmpty()) {
            dv::shell::messageDlg(
                FormatText(LangText(40960, "Die Jahrgänge von %s bis %s sind für \"%s\" bereits "
                                           "angelegt."),
                           year - INITYears, year - 1, region),
                MsgIcon::Information, dv::shell::kOk);
            return;
        }
        // All rows or none.
        dv::db::Transaction tx(m_damo.DbDV);
        {
            // The data controls do not follow each of the appends.
            dv::db::ControlsDisabled quiet(TJahr);
            for (int y : missing) {
                TJahr.append();
                TJahr.field(QStringLiteral("J_Jahr"))->setAsInteger(y);
                TJahr.field(QStringLiteral("J_Gebiet_TXT"))->setAsString(region);
                TJahr.field(QStringLiteral("J_GebietID"))->setValue(regionId);
                TJahr.field(QStringLiteral("J_LandISO"))->setAsString(iso3);
                TJahr.field(QStringLiteral("J_LandID"))->setValue(countryId);
                TJahr.post();
            }
        }
        // Commits only after every row was posted; a throw leaves the transaction uncommitted.
        tx.commit();
    } catch (const std::exception &e) {
        // The transaction is rolled back; the cursor reads what is stored.
        try {
            TJahr.cancel();
            TJahr.refresh();
        } catch (...) {
        }
        // An Abort ends the command silently; any other error is shown.
        if (!dynamic_cast<const dv::db::Abort *>(&e))
            ShowError(e);
    }
}
