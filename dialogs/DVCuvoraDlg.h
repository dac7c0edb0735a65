// The new-sequence dialog (TCuvora_Dlg): asks for the prefix and the start number of a
// sequence of 250 bottle tags and creates it. The tag assistant sets the captions and the two
// texts, offers the prefixes in use and shows it modally.
//
// A prefix is one letter and four digits ("k0001" is taken as "K0001"): Create is enabled only
// for such a prefix, so that every tag's barcode holds seven digits, and while the prefix is
// not one the dialog says what it must be.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class TCuvoraBook;

class TCuvora_Dlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 377;

    explicit TCuvora_Dlg(TCuvoraBook &book, QWidget *parent = nullptr);
    ~TCuvora_Dlg() override;

    // "Neue Sequenz erstellen beginnend mit "%s"?" and the text shown when the sequence exists
    // already ("%s": the start code of the sequence in the way).
    QString ConfirmText;
    QString ErrorText;
    // The line under ErrorText that names the sequence in the way: SameText when it is the one
    // asked for ("%s" its start code); ClashText when another prefix has the same digits
    // (first "%s" the sequence asked for, second the one there is).
    QString SameText = QStringLiteral("Die Sequenz \"%s\" gibt es bereits.");
    QString ClashText =
        QStringLiteral("Die Sequenz \"%s\" hätte dieselben Barcodes wie die vorhandene Sequenz "
                       "\"%s\": ein Barcode enthält nur die Ziffern des Codes.");
    // The sequence was created.
    bool Created = false;

    // Caption of a label or button by its component name (SBCreate, Label1, lbPrefixHint, ...).
    bool SetCaption(const QString &component, const QString &text);
    // The prefixes offered in ComboBox1.
    void SetPrefixes(const QStringList &prefixes);

    // --- Handlers -----------------------------------------------------------------------------
    void ComboBox1Change();
    void SBCreateClick();
    // Esc closes, Enter creates while Create is enabled, F1 shows help; true when handled.
    bool FormKeyDown(int key);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TCuvoraBook &m_book;
    QComboBox *ComboBox1;
    QComboBox *ComboBox2;
    QPushButton *SBCreate;
    QPushButton *SBCancel;
    QPushButton *SBHelp;
    QLabel *Label1;
    QLabel *lbPrefixHint; // what a prefix must be; shown while the typed one is not
};
