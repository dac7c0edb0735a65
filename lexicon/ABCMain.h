// The wine lexicon window (TABCForm): the terms of the lexicon table WAbc in the user's
// language, ordered by term, with their descriptions.
//
//   TABCForm form(dbDir);
//   if (form.DatabaseReady())
//       form.exec();
//
// Rules it keeps:
//  - Only the entries of the language file's code are shown; the code is compared as a value
//    (a record filter), never pasted into a filter text. A new entry gets that code.
//  - The search as the user types, and the letters A to Z, move to the first term at or after
//    the text in the order of the term index: the engine's international collation, so case
//    does not matter and "Ä" sorts with "A". A text after the last term moves to the last one.
//  - Before the table moves, a changed entry is stored and an unchanged new one dropped.
//    Closing does the same; when the entry cannot be stored the user decides whether to drop
//    it or to stay.
//  - Esc closes only while no entry is being edited or added.
//  - Deleting asks first when the setting AskOnDelete is on; only Yes deletes.
//
// The window has no caption bar: the user drags it by its background.
#pragma once

#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QString>

class QLabel;
class QLineEdit;
class QFrame;

namespace dv::dbui
{
class DBEdit;
class DBGrid;
class DBMemo;
} // namespace dv::dbui

class TABCForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int FormWidth = 727;
    static constexpr int FormHeight = 478;

    // dbDir: the database folder; progDir: the program folder (ending in "/"); empty: the
    // folder of the running program. Runs the creation steps.
    explicit TABCForm(const QString &dbDir, const QString &progDir = QString(),
                      QWidget *parent = nullptr);
    ~TABCForm() override;

    // False when the lexicon table could not be opened (message 41706 was shown): the window
    // is not to be shown.
    bool DatabaseReady() const { return m_ready; }
    // The language code whose entries are shown.
    QString LanguageCode() const { return m_language.Filter; }
    dv::db::DatasetState State() const { return TABC.state(); }

    // --- Handlers -----------------------------------------------------------------------------
    void FormShow();
    void Edit1Change();
    void LabelPosDatabaseClick(QChar letter);
    void DBMemo1DblClick();
    void lbNewClick();
    void lbDeleteClick();
    void lbSchliessenClick();
    void Image2Click();
    // Returns whether the key was used.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void FormCreate(const QString &dbDir);
    void TranslateCaptions();
    QString Text(int id, const char *germanDefault) const;
    // Moves to the nearest term at or after text.
    void Search(const QString &text);
    void DataSource1DataChange();
    QString CountText() const;
    void ChangeColor(QLabel *label, const QPoint &pos);
    void SetFieldFocus(QWidget *field, bool focused);
    // Stores or drops a pending entry, closes the table and the connection. False when the
    // user keeps the window to mend an entry that could not be stored.
    bool FormClose();
    void ShowError(const std::exception &e);

    QString m_progDir;
    TDVLanguage m_language;
    TVersionRec m_version;
    bool m_askOnDelete = false;
    bool m_showHints = true;
    bool m_ready = false;
    bool m_closed = false;
    bool m_dragging = false;
    QPoint m_dragOffset;

    dv::db::Database DBDV;
    dv::db::Table TABC{&DBDV};
    dv::db::DataSource DataSource1;

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Edit1 = nullptr;
    dv::dbui::DBGrid *DBGrid1 = nullptr;
    dv::dbui::DBEdit *DBEBegriff = nullptr;
    dv::dbui::DBMemo *DBMemo1 = nullptr;
    QFrame *Shape1 = nullptr;
    QList<QLabel *> m_letters;
    QLabel *lbNew = nullptr;
    QLabel *lbDelete = nullptr;
    QLabel *lbSchliessen = nullptr;
    QLabel *LDorvane = nullptr;
    QLabel *LCopyright = nullptr;
};
