// The quick withdrawal without its window: a scanned tag code is looked up, and one bottle of
// the tag's wine is taken out. TQuick_Dlg (DVQuick.h) shows and sounds what happens.
//
// A code is what a tag's barcode holds, the seven digits of its code (data/DVTagCode.h); it
// finds the tags on a wine whose codes end with those digits. A withdrawal is a stock movement
// like those of the cellar-book page: the cellar-book row, the wine's stock (the sum of its
// cellar book) and the tag are stored in one transaction of TDaMo::RunBooking, and afterwards
// the data module's cursors show what was stored.
#pragma once

#include <QString>

class TDaMo;

enum class QuickOutcome {
    NotFound,  // no tag on a wine ends with the digits
    NotUnique, // more than one does
    NoStock,   // the wine has no bottle in stock
    Consumed,  // the tag's bottle was taken out already
    Locked,    // the tag must not be used
    Found,     // the bottle can be taken out
};

struct QuickTag {
    QuickOutcome outcome = QuickOutcome::NotFound;
    QString digits;  // the code looked up
    QString tagCode; // the tag's own code (when exactly one tag was found)
    int wineId = 0;
    QString name;    // W_Name
    QString vintage; // W_Jahrgang as text
    int stock = 0;   // W_Bestand
};

class TQuickBook
{
public:
    explicit TQuickBook(TDaMo &daMo);

    QuickTag Lookup(const QString &digits) const;
    // Takes one bottle of the found tag's wine out: a cellar-book row with status "A", quantity
    // -1, today's date, the wine's stock before it and its currency, and the occasion followed
    // by " [" + digits + "]" (the occasion shortened so that the code always fits the field);
    // the wine's stock, finished flag and last store-in date by the stock rule
    // (data/WineStock.h) and its change stamp; the tag consumed. All or nothing: an engine
    // error (also a tag that was locked or consumed in the meantime) stores none of it and goes
    // on to the caller.
    void Withdraw(const QuickTag &tag, const QString &occasion);

private:
    TDaMo &m_daMo;
};
