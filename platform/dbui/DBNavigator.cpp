/*
 * Provides a row of ten tool buttons that run first, prior, next, last, insert, delete, edit,
 * post, cancel and refresh on the data source's dataset. The enabled state of every button is
 * worked out again from the dataset on each stateChanged or dataChanged signal and after each
 * click. A click goes through buttonClicked, which catches errors, and then through click. click
 * checks the button, calls beforeAction, asks about a delete when confirmDelete is set, runs the
 * action, and then calls onClick.
 */
#include "platform/dbui/DBNavigator.h"

#include "platform/db/Dataset.h"
#include "platform/db/Error.h"
#include "platform/shell/Prompter.h"

#include <QHBoxLayout>

namespace dv::dbui
{

namespace
{
struct ButtonText {
    const char *name;
    const char *text;
    const char *hint;
};
// Entry i becomes button Button(i), so the order must follow the Button enumeration.
constexpr ButtonText kButtons[DBNavigator::Count] = {
    {"nbFirst", "|<", "Erster Datensatz"},     {"nbPrior", "<", "Vorheriger Datensatz"},
    {"nbNext", ">", "Nächster Datensatz"},     {"nbLast", ">|", "Letzter Datensatz"},
    {"nbInsert", "+", "Datensatz einfügen"},   {"nbDelete", "-", "Datensatz löschen"},
    {"nbEdit", "^", "Datensatz bearbeiten"},   {"nbPost", "✓", "Datensatz speichern"},
    {"nbCancel", "x", "Bearbeiten abbrechen"}, {"nbRefresh", "↻", "Daten aktualisieren"},
};
} // namespace

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < Count; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kButtons[i].name));
        b->setText(QString::fromUtf8(kButtons[i].text));
        b->setToolTip(QString::fromUtf8(kButtons[i].hint));
        connect(b, &QToolButton::clicked, this, [this, i] { buttonClicked(Button(i)); });
        row->addWidget(b);
        m_buttons[size_t(i)] = b;
    }
    // Without a source, every button starts disabled.
    updateButtons();
}

void DBNavigator::setDataSource(db::DataSource *source)
{
    QObject::disconnect(m_state);
    QObject::disconnect(m_data);
    m_source = source;
    if (source) {
        m_state = connect(source, &db::DataSource::stateChanged, this, [this] { updateButtons(); });
        m_data = connect(source, &db::DataSource::dataChanged, this, [this] { updateButtons(); });
    }
    updateButtons();
}

void DBNavigator::setVisibleButtons(const QList<Button> &buttons)
{
    // Buttons not in the list are hidden; the order of the list does not change the layout.
    for (int i = 0; i < Count; ++i)
        m_buttons[size_t(i)]->setVisible(buttons.contains(Button(i)));
}

void DBNavigator::buttonClicked(Button b)
{
    try {
        click(b);
    } catch (const db::Abort &) {
    } catch (const std::exception &e) {
        // Without onError the exception passes on; otherwise the buttons are updated first,
        // because the dataset may have changed state before the failure, and then the error is
        // reported.
        if (!onError)
            throw;
        updateButtons();
        onError(e);
    }
}

void DBNavigator::click(Button b)
{
    db::Dataset *ds = m_source ? m_source->dataset() : nullptr;
    // A disabled button is ignored, so calling click directly follows the same rules as the user
    // clicking.
    if (!ds || !ds->isActive() || !m_buttons[size_t(b)]->isEnabled())
        return;
    if (beforeAction && !beforeAction(b))
        return;
    // Any answer other than Ok cancels the delete.
    if (b == Delete && confirmDelete &&
        shell::messageDlg(deleteQuestion, shell::MsgIcon::Confirmation, shell::kOkCancel) !=
            shell::MsgResult::Ok)
        return;
    switch (b) {
    case First:
        ds->first();
        break;
    case Prior:
        ds->prior();
        break;
    case Next:
        ds->next();
        break;
    case Last:
        ds->last();
        break;
    case Insert:
        ds->insert();
        break;
    case Delete:
        ds->deleteRecord();
        break;
    case Edit:
        ds->edit();
        break;
    case Post:
        ds->post();
        break;
    case Cancel:
        ds->cancel();
        break;
    case Refresh:
        ds->refresh();
        break;
    case Count:
        break;
    }
    // onClick runs only after the action succeeded, since an exception leaves click before this
    // point.
    updateButtons();
    if (onClick)
        onClick(b);
}

void DBNavigator::updateButtons()
{
    db::Dataset *ds = m_source ? m_source->dataset() : nullptr;
    // A disabled data source disables every button.
    const bool active = ds && ds->isActive() && m_source->isEnabled();
    const bool browsing = active && !ds->isEditing();
    const bool editing = active && ds->isEditing();
    const bool writable = active && !ds->isReadOnly();
    const int pos = active ? ds->recNo() : 0;
    const int count = active ? ds->recordCount() : 0;
    // pos is 1-based; with pos 1 of 5, First and Prior are off and Next and Last are on.
    const bool hasRow = browsing && count > 0;
    m_buttons[First]->setEnabled(hasRow && pos > 1);
    m_buttons[Prior]->setEnabled(hasRow && pos > 1);
    m_buttons[Next]->setEnabled(hasRow && pos < count);
    m_buttons[Last]->setEnabled(hasRow && pos < count);
    // Insert needs no current row, so an empty writable dataset can still get its first record.
    m_buttons[Insert]->setEnabled(browsing && writable);
    m_buttons[Delete]->setEnabled(hasRow && writable);
    m_buttons[Edit]->setEnabled(hasRow && writable);
    m_buttons[Post]->setEnabled(editing);
    m_buttons[Cancel]->setEnabled(editing);
    m_buttons[Refresh]->setEnabled(browsing);
}

} // namespace dv::dbui
