/*
 * Wires the form's menu items, the Cuvora_Btn button and a double-click on the imCuvora label to
 * the tag assistant and the quick-withdrawal dialog. Both commands first pass through WineSaved,
 * so neither dialog opens over a wine record that is still being edited. Dialogs run through the
 * replaceable ShowDialog. Afterwards the tag assistant calls tagIndicator, and a quick withdrawal
 * that took bottles out calls RebuildTree.
 */
#include "app/DVTagControls.h"

#include "data/DVDBUnit.h"
#include "dialogs/DVCuvoraMain.h"
#include "dialogs/DVQuick.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>

TTagControls::TTagControls(QWidget *form, TDaMo &daMo, std::function<void()> saveWine,
                           std::function<void()> tagIndicator)
    : QObject(form), m_form(form), m_ui(ControlsOf(form)), m_daMo(daMo),
      m_saveWine(std::move(saveWine)), m_tagIndicator(std::move(tagIndicator))
{
    // The default runs each dialog modally. Replacing ShowDialog after construction takes effect
    // for every later command, because the handlers read it only when they run.
    ShowDialog = [](QDialog &dialog) { dialog.exec(); };
    if (QAction *a = m_ui.m_Fkt_Cuvora)
        connect(a, &QAction::triggered, this, [this] { m_Fkt_CuvoraClick(0, true); });
    if (QAction *a = m_ui.m_Bearb_CuvoraTagInfo)
        connect(a, &QAction::triggered, this, [this] { m_Fkt_CuvoraClick(1, false); });
    if (QAction *a = m_ui.m_Fkt_QuickBook)
        connect(a, &QAction::triggered, this, [this] { m_Fkt_QuickBookClick(); });
    if (QAbstractButton *b = m_ui.Cuvora_Btn)
        connect(b, &QAbstractButton::clicked, this, [this] { m_Fkt_CuvoraClick(1, false); });
    // The filter is installed so that double-clicks on the label reach eventFilter. A QLabel has
    // no click signal of its own.
    if (QLabel *indicator = m_ui.imCuvora)
        indicator->installEventFilter(this);
}

bool TTagControls::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the double-click on the indicator, so the label itself never handles
    // it. Every other event goes on to the base filter.
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_ui.imCuvora) {
        m_Fkt_CuvoraClick(0, false);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool TTagControls::WineSaved()
{
    // With no save command, a wine being edited stays in edit mode. WineSaved then returns false
    // and the command does nothing.
    if (m_daMo.TWein.isEditing() && m_saveWine)
        m_saveWine();
    return !m_daMo.TWein.isEditing();
}

void TTagControls::m_Fkt_CuvoraClick(int mode, bool fromFunctions)
{
    if (!WineSaved())
        return;
    const dv::db::Table &wine = m_daMo.TWein;
    // With no current wine, every field reads as an empty string. The form then gets WineID 0, the
    // caption " - " and, outside the Functions menu, 0 bottles.
    const bool current = wine.isActive() && !wine.isEmpty();
    const auto value = [&](const char *name) {
        return current ? wine.field(QString::fromLatin1(name))->asString() : QString();
    };
    TCuvoraForm form(m_daMo, m_form);
    form.Mode = mode;
    form.WineID = value("W_WeinID").toInt();
    form.BookingID = 0;
    form.WineCaption = value("W_Name") + QStringLiteral(" - ") + value("W_Jahrgang");
    form.Bottles = fromFunctions ? 1 : value("W_Bestand").toInt();
    ShowDialog(form);
    if (m_tagIndicator)
        m_tagIndicator();
}

void TTagControls::m_Fkt_QuickBookClick()
{
    // If the wine is still being edited after the save attempt, no withdrawal starts.
    if (!WineSaved())
        return;
    TQuick_Dlg dialog(m_form, &m_daMo);
    dialog.Disabled = 0;
    ShowDialog(dialog);
    // Stocks and finished wines changed: the result tree shows them again.
    if (dialog.Withdrawn() > 0 && RebuildTree)
        RebuildTree();
}
