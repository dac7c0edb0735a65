// Stock movements over a small cellar database: the data module with the real bottle-tag
// bookkeeping, and a window whose entry dialog is answered by the test instead of a user, or the
// program's main window over it.
#pragma once

#include "app/DVMain.h"
#include "app/DVStock.h"
#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "data/DVCuvoraBook.h"
#include "dialogs/DVKellerbuch.h"
#include "platform/dbui/DBPanelList.h"
#include "tests/data/test_damo_fixture.h"
#include "tests/support/AnswerModal.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <functional>
#include <optional>

namespace dv::test
{

class ScriptedStockWindow : public TStockWindow
{
public:
    // Plays the user's part in the shown dialog (after FormShow); nothing: the dialog stays
    // unanswered, as after closing it with its close box.
    std::function<void(TKellerbuch_Dlg &)> answer;
    std::function<void()> save;
    int saves = 0;
    int dialogs = 0;
    int priceCurrency = 0;
    QString merchant;
    std::optional<bool> takeOut;

    void SaveWine() override
    {
        ++saves;
        if (save)
            save();
    }
    int PriceCurrency() const override { return priceCurrency; }
    QString MerchantText() const override { return merchant; }
    void ShowEntryDialog(TKellerbuch_Dlg &dialog) override
    {
        ++dialogs;
        dialog.FormShow();
        if (answer)
            answer(dialog);
    }
    void SetTakeOutEnabled(bool enabled) override { takeOut = enabled; }
};

// What a user does in the dialog: type a quantity, a price, choose a date, texts; then OK.
struct DialogInput {
    std::optional<int> quantity{};
    std::optional<QString> price{};
    std::optional<QDate> date{};
    std::optional<QString> occasion{};
    std::optional<QString> note{};
};

inline void Fill(TKellerbuch_Dlg &d, const DialogInput &in)
{
    if (in.quantity)
        d.findChild<QSpinBox *>(QStringLiteral("SpinEdit1"))->setValue(*in.quantity);
    if (in.price)
        d.findChild<QLineEdit *>(QStringLiteral("edKaufpreis"))->setText(*in.price);
    if (in.date)
        d.findChild<QDateEdit *>(QStringLiteral("DateTimePicker"))->setDate(*in.date);
    if (in.occasion)
        d.findChild<QComboBox *>(QStringLiteral("CBKellerAnl"))->setEditText(*in.occasion);
    if (in.note)
        d.findChild<QComboBox *>(QStringLiteral("CBKellerBem"))->setEditText(*in.note);
}

class StockTest : public DaMoTest
{
protected:
    // The question before every save of the wine (AskOnChange, on for a new user).
    static inline const QString SaveQuestion =
        QStringLiteral("Wollen Sie die Änderung jetzt speichern?");

    // The texts of the boxes shown so far.
    QStringList asked() const
    {
        QStringList texts;
        for (const dv::shell::MessageRequest &m : shell.prompter->messages)
            texts << m.text;
        return texts;
    }

    void TearDown() override
    {
        page.reset();
        DaMoTest::TearDown();
    }

    // The module over the database, the wine current, with a new user's settings: a movement
    // asks 90009 before it saves the wine (answer() scripts it).
    TDaMo &openOn(qint64 wine)
    {
        page.reset();
        TDaMo &dm = createModule();
        EXPECT_TRUE(dm.TWein.findKey({wine}));
        page = std::make_unique<TStockPage>(dm, window);
        return dm;
    }

    // One movement answered with the input and OK; the save of the wine is agreed to.
    void move(TMovement movement, const DialogInput &in)
    {
        window.answer = [this, in](TKellerbuch_Dlg &d) {
            Fill(d, in);
            d.OKBtnClick();
            agreeToSave(d);
        };
        page->ChangeStock(movement);
    }

    // Once the dialog is closed with OK, the questions after it come: the save of the wine is
    // agreed to (after any answer the test queued for a question before it).
    void agreeToSave(const TKellerbuch_Dlg &d)
    {
        if (d.Accepted)
            shell.prompter->answers << dv::shell::MsgResult::Yes;
    }

    QVariant wineValue(qint64 wine, const char *field)
    {
        return scalar(QStringLiteral("select %1 from WWein where W_WeinID = ?")
                          .arg(QString::fromLatin1(field)),
                      {wine});
    }

    int count(const QString &sql, const QVariantList &params = {})
    {
        return scalar(sql, params).toInt();
    }

    // "code:state" of every tag in code order; state f free, u in use, c consumed, l locked.
    QStringList tagStates()
    {
        dv::db::Query q(&db);
        q.setSql(QStringLiteral("select V_TagCode, V_WeinID, V_Consumed, V_Locked from WCuvora "
                                "order by V_TagCode"));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next()) {
            const TagState s =
                TagStateOf(q.field(3)->asBoolean(), q.field(2)->asBoolean(), !q.field(1)->isNull());
            out << q.field(0)->asString() + QLatin1Char(':') + QLatin1Char("fucl"[int(s)]);
        }
        return out;
    }

    void addTags(const QString &prefix, int first, int count, const QVariant &wine = {},
                 bool locked = false)
    {
        for (int i = first; i < first + count; ++i)
            insert(QStringLiteral("WCuvora"),
                   {{QStringLiteral("V_TagCode"), TagCode(prefix, i)},
                    {QStringLiteral("V_WeinID"), wine},
                    {QStringLiteral("V_Consumed"), false},
                    {QStringLiteral("V_Locked"), locked},
                    {QStringLiteral("V_Startup"), i % TagSequenceLength == 0}});
    }

    ScriptedStockWindow window;
    std::unique_ptr<TStockPage> page;
};

// The program's main window over the cellar, in German, on a wine of the catalogue, with a new
// user's settings.
class MainWindowStockTest : public StockTest
{
protected:
    void TearDown() override
    {
        form.reset();
        Language = nullptr;
        StockTest::TearDown();
    }

    qint64 addCatalogWine(const QString &name, QList<QPair<QString, QVariant>> fields = {})
    {
        fields.append({QStringLiteral("W_Katalog"), QString::fromLatin1(CatalogMarker)});
        return addWine(name, fields);
    }

    TMainForm &showOn(qint64 wine)
    {
        language = std::make_unique<TDVLanguage>(folder);
        language->LoadLanguage(QStringLiteral("Deutsch"));
        Language = language.get();
        dm = &openOn(wine);
        form = std::make_unique<TMainForm>();
        form->SetDataModule(dm);
        form->show();
        // The quotations library is not delivered: its box 300 ms after showing has a test of
        // its own and must not land in the middle of another test's dialogs.
        form->ZitateTimer.stop();
        return *form;
    }

    template <typename T = QWidget> T *control(const char *name) const
    {
        return form->findChild<T *>(QString::fromLatin1(name));
    }

    void showCellarBook() { form->Controls().PageControl->setActivePage(control("TSKeller")); }

    // Answers the entry dialog that the next command shows, once it is up.
    void answerEntryDialog(std::function<void(TKellerbuch_Dlg &)> answer)
    {
        dv::test::AnswerModalWhenShown(form.get(), std::move(answer));
    }

    // The texts of the labels of each cellar-book panel, blank for a panel without a row; the
    // blank panels after the last entry are left out (the list shows as many as fit).
    QStringList panels(std::initializer_list<const char *> labels) const
    {
        auto *list = control<dv::dbui::DBPanelList>("DBGKellerbuch");
        QStringList out;
        for (int i = 0; i < list->rowCount(); ++i) {
            QStringList texts;
            for (const char *label : labels) {
                const auto *l = list->panel(i)->findChild<QLabel *>(QString::fromLatin1(label));
                texts << (l && l->isVisible() ? l->text() : QString());
            }
            out << texts.join(QLatin1Char(' ')).trimmed();
        }
        while (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }

    std::unique_ptr<TDVLanguage> language;
    TDaMo *dm = nullptr;
    std::unique_ptr<TMainForm> form;
};

} // namespace dv::test
