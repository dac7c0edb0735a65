/*
 * Checks field-level behaviour: number and date masks with German separators and month names,
 * default display and edit texts per type, refusal of values that a type or range cannot take, the
 * validate, change and text handlers, lookup and calculated fields, and blob and memo storage.
 * FieldTest extends DbTest with one wine added by statement (name A, year 1997, price 12.5) and a
 * TWine cursor, wines, that is already open; f() fetches its fields by name. The FieldFormat tests
 * call static formatters and need no database.
 */
#include "DbFixture.h"

using namespace dv::db;
using namespace dv::db::test;

namespace
{

class FieldTest : public DbTest
{
protected:
    // The wine is inserted before wines opens, so the cursor starts on that row.
    void SetUp() override
    {
        DbTest::SetUp();
        addWine(QStringLiteral("A"), 1997, false, 12.5);
        wines.setTableName(QStringLiteral("TWine"));
        wines.open();
    }
    Field *f(const char *name) { return wines.field(QString::fromLatin1(name)); }

    // This is declared in the derived class, so it is built after DbTest's db and destroyed before
    // it.
    Table wines{&db};
};

} // namespace

TEST(FieldFormat, NumberMasksRoundHalfAwayFromZero)
{
    struct Case {
        double value;
        const char *mask;
        const char *text;
    };
    // Some cases and what they show. "#" is an optional digit and "0" a forced one. 2.675 must
    // give 2,68 although its binary double lies just below 2.675. -0.001 rounds to 0,00 with no
    // minus sign. 999.995 carries over to 1.000,00 with a new group separator. Text after the
    // digits, such as " €", is copied as it stands.
    const Case cases[] = {
        {2.675, "#0.00", "2,68"},  {-2.675, "#0.00", "-2,68"},
        {0.5, "##0.00", "0,50"},   {1234567.891, "#,##0.00", "1.234.567,89"},
        {5.5, "00.00", "05,50"},   {12.0, "#0.##", "12"},
        {0.125, "0.0#", "0,13"},   {999.995, "#,##0.00", "1.000,00"},
        {-0.001, "#0.00", "0,00"}, {7.0, "#0.00 €", "7,00 €"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Field::formatNumber(c.value, QString::fromUtf8(c.mask)),
                  QString::fromUtf8(c.text))
            << c.mask << " " << c.value;
}

// "mm" means minutes after "hh" and months elsewhere, "nn" always means minutes, and "mmmm" gives
// the full German month name.
TEST(FieldFormat, DateMasksTellMonthsFromMinutes)
{
    const QDateTime t(QDate(2023, 12, 24), QTime(18, 5, 9));
    EXPECT_EQ(Field::formatDateTime(t, QStringLiteral("dd.mm.yy hh:nn")),
              QStringLiteral("24.12.23 18:05"));
    EXPECT_EQ(Field::formatDateTime(t, QStringLiteral("dd.mm.yyyy hh:mm:ss")),
              QStringLiteral("24.12.2023 18:05:09"));
    EXPECT_EQ(Field::formatDateTime(t, QStringLiteral("d. mmmm yyyy")),
              QStringLiteral("24. Dezember 2023"));
}

TEST_F(FieldTest, DefaultTextsPerType)
{
    // Values can only be set in edit mode.
    wines.edit();
    f("W_Datum")->setAsString(QStringLiteral("01.05.2024"));
    f("W_Hidden")->setAsBoolean(true);
    // Without a mask a float shows only its needed decimals with a comma; the mask changes the
    // display text, and the edit text stays unmasked.
    EXPECT_EQ(f("W_Preis")->displayText(), QStringLiteral("12,5"));
    EXPECT_EQ(f("W_Jahr")->displayText(), QStringLiteral("1997"));
    EXPECT_EQ(f("W_Hidden")->displayText(), QStringLiteral("True"));
    EXPECT_EQ(f("W_Datum")->displayText(), QStringLiteral("01.05.2024"));
    EXPECT_EQ(f("W_Datum")->asDate(), QDate(2024, 5, 1));
    f("W_Preis")->displayFormat = QStringLiteral("#0.00");
    EXPECT_EQ(f("W_Preis")->displayText(), QStringLiteral("12,50"));
    EXPECT_EQ(f("W_Preis")->editText(), QStringLiteral("12,5"));
    // setText accepts German grouping and decimal comma, and also a dot as decimal point, as in
    // "3.25".
    f("W_Preis")->setText(QStringLiteral("1.234,5"));
    EXPECT_DOUBLE_EQ(f("W_Preis")->asFloat(), 1234.5);
    f("W_Preis")->setText(QStringLiteral("3.25"));
    EXPECT_DOUBLE_EQ(f("W_Preis")->asFloat(), 3.25);
    wines.post();
    // Dates are stored as ISO text.
    EXPECT_EQ(scalar(QStringLiteral("SELECT W_Datum FROM TWine")).toString(),
              QStringLiteral("2024-05-01"));
}

TEST_F(FieldTest, ValuesTheTypeCannotTakeAreRefused)
{
    wines.edit();
    struct Case {
        const char *field;
        QVariant value;
    };
    const Case cases[] = {
        {"W_Jahr", QStringLiteral("neunzehn")},     {"W_Jahr", 40000}, // beyond a short integer
        {"W_Preis", QStringLiteral("12 Euro")},     {"W_Datum", QStringLiteral("32.13.2024")},
        {"W_Hidden", QStringLiteral("vielleicht")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        const QVariant before = f(c.field)->value();
        EXPECT_EQ(codeOf([&] { f(c.field)->setValue(c.value); }), InvalidValue);
        // A refused value leaves the field as it was.
        EXPECT_EQ(f(c.field)->value(), before);
    }
    // An AutoInc field cannot be written even in edit mode.
    EXPECT_EQ(codeOf([&] { f("W_ID")->setAsInteger(5); }), ReadOnlyDataset);
    wines.cancel();
    // After cancel the cursor is out of edit mode, so setting a value raises NotInEditMode.
    EXPECT_EQ(codeOf([&] { f("W_Jahr")->setAsInteger(2000); }), NotInEditMode);
}

TEST_F(FieldTest, RangeChecksAndValidationKeepTheOldValue)
{
    // The limits are set before edit, and setAsString checks them as well, as the "2027" case
    // shows.
    f("W_Jahr")->minValue = 1855;
    f("W_Jahr")->maxValue = 2026;
    wines.edit();
    EXPECT_EQ(codeOf([&] { f("W_Jahr")->setAsInteger(1800); }), MinValueError);
    EXPECT_EQ(codeOf([&] { f("W_Jahr")->setAsString(QStringLiteral("2027")); }), MaxValueError);
    EXPECT_EQ(f("W_Jahr")->asInteger(), 1997);
    // The bounds are inclusive: 2026 itself is taken.
    f("W_Jahr")->setAsInteger(2026);
    EXPECT_EQ(f("W_Jahr")->asInteger(), 2026);

    QVariant seenInValidate;
    int changes = 0;
    f("W_Name")->onValidate = [&](Field &fld) {
        // onValidate sees the new value before it is stored. Throwing from it keeps "A" and skips
        // onChange.
        seenInValidate = fld.value();
        if (fld.asString() == QLatin1String("Bad"))
            throw EngineError(InvalidValue, QStringLiteral("refused"));
    };
    f("W_Name")->onChange = [&](Field &) { ++changes; };
    EXPECT_EQ(codeOf([&] { f("W_Name")->setAsString(QStringLiteral("Bad")); }), InvalidValue);
    EXPECT_EQ(seenInValidate, QVariant(QStringLiteral("Bad")));
    EXPECT_EQ(f("W_Name")->asString(), QStringLiteral("A"));
    EXPECT_EQ(changes, 0);
    f("W_Name")->setAsString(QStringLiteral("Good"));
    EXPECT_EQ(changes, 1);
    wines.post();
    // Properties survive closing and opening.
    wines.close();
    wines.open();
    // Field properties survive closing and opening the cursor.
    EXPECT_EQ(f("W_Jahr")->maxValue.toInt(), 2026);
}

TEST_F(FieldTest, GetAndSetTextHandlersSeparateDisplayEditAndStoredValue)
{
    // The display flag tells the display text from the edit text, so one handler gives both forms.
    f("W_Name")->onGetText = [](Field &fld, QString &text, bool display) {
        text = (display ? QStringLiteral("<%1>") : QStringLiteral("[%1]")).arg(fld.asString());
    };
    f("W_Name")->onSetText = [](Field &fld, const QString &text) {
        fld.setAsString(text.toUpper());
    };
    EXPECT_EQ(f("W_Name")->displayText(), QStringLiteral("<A>"));
    EXPECT_EQ(f("W_Name")->editText(), QStringLiteral("[A]"));
    wines.edit();
    f("W_Name")->setText(QStringLiteral("riesling"));
    EXPECT_EQ(f("W_Name")->asString(), QStringLiteral("RIESLING"));
    f("W_Name")->setValue(QStringLiteral("direct")); // a value bypasses the text handler
    EXPECT_EQ(f("W_Name")->asString(), QStringLiteral("direct"));
    wines.cancel();
}

TEST_F(FieldTest, LookupAndCalculatedFields)
{
    // The key of the fixture's only wine, to which the booking belongs.
    const qint64 w = scalar(QStringLiteral("SELECT W_ID FROM TWine")).toLongLong();
    addBooking(w, QDate(2024, 1, 1), 6);
    Table book(&db);
    book.setTableName(QStringLiteral("TBook"));
    // Matches the booking's W_ID against W_ID in wines and shows that wine's W_Name.
    Field *wineName = book.addLookupField(QStringLiteral("B_Wine_LU"), FieldType::Alpha, 16,
                                          {QStringLiteral("W_ID")}, &wines,
                                          {QStringLiteral("W_ID")}, QStringLiteral("W_Name"));
    Field *value = book.addCalculatedField(QStringLiteral("B_Wert_CA"), FieldType::Number);
    // The value is the count times the wine's price: 6 × 12.5 = 75, shown as "75" without a mask.
    book.onCalcFields = [&wines = wines](Dataset &ds) {
        const QVariant price =
            wines.lookup({QStringLiteral("W_ID")}, {ds.field(QStringLiteral("W_ID"))->value()},
                         QStringLiteral("W_Preis"));
        ds.field(QStringLiteral("B_Wert_CA"))
            ->setAsFloat(ds.field(QStringLiteral("B_Anzahl"))->asInteger() * price.toDouble());
    };
    book.open();
    EXPECT_EQ(wineName->asString(), QStringLiteral("A"));
    EXPECT_EQ(value->displayText(), QStringLiteral("75"));
    EXPECT_TRUE(wineName->isReadOnly());
    // The lookup reads every row of the lookup table, whatever its filter shows.
    wines.setFilter(QStringLiteral("W_Name = 'nobody'"));
    wines.setFiltered(true);
    EXPECT_EQ(wineName->asString(), QStringLiteral("A"));
    book.edit();
    book.field(QStringLiteral("B_Anzahl"))->setAsInteger(2);
    // Changing B_Anzahl recalculates at once: 2 × 12.5 = 25.
    EXPECT_EQ(value->asFloat(), 25.0);
    book.cancel();
}

TEST_F(FieldTest, PicturesAndMemosAreReadOnDemand)
{
    // The bytes follow a pattern that changes from byte to byte, so a cut or shifted read fails
    // the comparison.
    QByteArray picture(10000, '\0');
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7);
    wines.edit();
    EXPECT_TRUE(f("W_Bild")->isNull());
    f("W_Bild")->setAsBytes(picture);
    f("W_Notiz")->setAsString(QStringLiteral("Zeile 1\r\nZeile 2 mit Umlauten äöü"));
    wines.post();
    // The stored blob has all 10000 bytes.
    EXPECT_EQ(scalar(QStringLiteral("SELECT length(W_Bild) FROM TWine")).toInt(), 10000);
    wines.close();
    wines.open();
    // After reopening, the picture and the memo, with CRLF and umlauts, are read back unchanged.
    EXPECT_FALSE(f("W_Bild")->isNull());
    EXPECT_EQ(f("W_Bild")->asBytes(), picture);
    EXPECT_EQ(f("W_Notiz")->asString(), QStringLiteral("Zeile 1\r\nZeile 2 mit Umlauten äöü"));
    wines.edit();
    // clear stores NULL for the picture only; the memo stays set, as the count shows.
    f("W_Bild")->clear();
    wines.post();
    EXPECT_EQ(scalar(QStringLiteral(
                         "SELECT count(*) FROM TWine WHERE W_Bild IS NULL AND W_Notiz IS NOT NULL"))
                  .toInt(),
              1);
}

TEST_F(FieldTest, BytesFieldsStoreBlobsAndRoundTrip)
{
    Table tags(&db);
    tags.setTableName(QStringLiteral("TTag"));
    tags.open();
    tags.append();
    const QByteArray cipher("\x00\xff\x10\"'\x80\x7f", 7);
    tags.field(QStringLiteral("T_Code"))->setAsString(QStringLiteral("X1"));
    tags.field(QStringLiteral("T_Secret"))->setAsBytes(cipher);
    tags.post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT typeof(T_Secret) FROM TTag")).toString(),
              QStringLiteral("blob"));
    // Seven bytes go in and six are stored, which is the field size.
    EXPECT_EQ(scalar(QStringLiteral("SELECT length(T_Secret) FROM TTag")).toInt(),
              6); // cut to the size
    tags.close();
    tags.open();
    EXPECT_EQ(tags.field(QStringLiteral("T_Secret"))->value().toByteArray(), cipher.left(6));
    // asString maps each byte to the Latin-1 character of the same value.
    EXPECT_EQ(tags.field(QStringLiteral("T_Secret"))->asString(),
              QString::fromLatin1(cipher.left(6)));
    tags.edit();
    // Latin-1 text is stored as the same bytes.
    tags.field(QStringLiteral("T_Secret"))->setAsString(QString::fromLatin1("\xe4\xf6\x01", 3));
    tags.post();
    EXPECT_EQ(tags.field(QStringLiteral("T_Secret"))->asBytes(), QByteArray("\xe4\xf6\x01"));
}
