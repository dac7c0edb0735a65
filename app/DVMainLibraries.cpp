// The main window's calls into the companion libraries and the start of the update assistant.
// Every library call goes through CallLibrary (app/CompanionCall.h).
#include "app/DVMain.h"

#include "app/CompanionCall.h"
#include "core/CompanionLibs.h"
#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "core/SetupPara.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "platform/shell/Services.h"

#include <QAction>
#include <QFile>
#include <cerrno>

#include <memory>

namespace
{
// The export parameters as the print (spreadsheet = false) and the spreadsheet call fill them.
std::unique_ptr<TExDLLPara> ExportParameters(bool spreadsheet, TDaMo *dm)
{
    auto para = std::make_unique<TExDLLPara>();
    para->StartMode = 1;
    SetParaText(para->DbDir, DBPath);
    if (Setup) {
        SetParaText(para->LanguageFile, Setup->LNGFile);
        if (spreadsheet) {
            SetParaText(para->WorkDir, Setup->PathExport);
        } else {
            SetParaText(para->NetDir, Setup->PathNetFile);
            SetParaText(para->WorkDir, ProgDir);
            para->MustWeightUnit = uint8_t(Setup->DefMostItem);
            SetParaText(para->TempUnit, Setup->TempUnit);
        }
    }
    if (dm && dm->TWein.isActive() && !dm->TWein.isEmpty())
        para->WineID = int32_t(dm->TWein.field(QStringLiteral("W_WeinID"))->asInteger());
    return para;
}
} // namespace

void TMainForm::bd_druckenClick()
{
    const auto para = ExportParameters(false, DataModule());
    dv::companion::CallEntry<ShowExportDLLFn>(this, dv::companion::ExportLibrary,
                                              dv::companion::ShowExportDLLName,
                                              [&para](ShowExportDLLFn show) { show(para.get()); });
}

void TMainForm::CallExportDLL(ExcelVersion version)
{
    const auto para = ExportParameters(true, DataModule());
    dv::companion::CallEntry<ShowExcelExportDLGFn>(
        this, dv::companion::ExportLibrary, dv::companion::ShowExcelExportDLGName,
        [&para, version](ShowExcelExportDLGFn show) { show(para.get(), uint8_t(version)); });
}

void TMainForm::m_PalmExClick()
{
    const QByteArray db = DBPath.toUtf8();
    const QByteArray params =
        dv::companion::PalmParameters(StartDate, Setup ? Setup->TempUnit : QString());
    dv::companion::CallEntry<ShowPalmExportDLGFn>(
        this, dv::companion::PalmLibrary, dv::companion::ShowPalmExportDLGName,
        [&](ShowPalmExportDLGFn show) { show(db.constData(), params.constData()); });
}

void TMainForm::m_Fkt_WeinkundeClick()
{
    auto para = std::make_unique<TABDLLPara>();
    SetParaText(para->DbDir, DBPath);
    dv::companion::CallEntry<ShowAbcDLLFn>(this, dv::companion::AbcLibrary,
                                           dv::companion::ShowAbcDLLName,
                                           [&para](ShowAbcDLLFn show) { show(para.get()); });
}

bool TMainForm::m_Datei_EinstellungenClick()
{
    int32_t saved = 0;
    dv::companion::CallEntry<ShowKonfigDLLFn>(
        this, dv::companion::SetupLibrary, dv::companion::ShowKonfigDLLName,
        [&saved](ShowKonfigDLLFn show) { saved = show(); },
        {.hourglass = false, .quietWhenMissing = true, .onLoadFailure = {}});
    if (saved == 0 || !Setup)
        return false;
    // Changed folders and a changed language take effect at the next start; the rest now.
    Setup->LoadFromRegistry();
    ApplySettings();
    return true;
}

void TMainForm::Zitate_BtnClick()
{
    // The quotations library is delivered separately: without it, or when it cannot be loaded,
    // the user learns that it could not be loaded, with the system's number for the reason (a
    // missing file, or a file that is no loadable library).
    const QString path = ProgDir + QLatin1String(dv::companion::QuotesLibrary);
    const auto tellLoadError = [path] {
        dv::shell::messageDlg(LangText(90021, "DLL-Ladefehler") + QLatin1Char(' ') +
                                  QString::number(QFile::exists(path) ? ENOEXEC : ENOENT),
                              dv::shell::MsgIcon::Error, dv::shell::kOk);
    };
    if (!QFile::exists(path)) {
        tellLoadError();
        return;
    }
    dv::companion::CallEntry<StartTipsDialogFn>(
        this, dv::companion::QuotesLibrary, dv::companion::StartTipsDialogName,
        [](StartTipsDialogFn show) { show(1, 1, nullptr, 364); }, {.onLoadFailure = tellLoadError});
}

void TMainForm::bd_UpdateClick()
{
    const QString path = ProgDir + QLatin1String(dv::companion::UpdateProgram);
    if (!QFile::exists(path)) {
        dv::shell::messageDlg(
            FormatText(LangText(90011, "Der Dorvane-Update-Assistent \"%s\" konnte im "
                                       "Verzeichnis \"%s\" nicht gefunden werden!"),
                       QLatin1String(dv::companion::UpdateProgram) + QLatin1Char('\n'), ProgDir),
            dv::shell::MsgIcon::Warning, dv::shell::kOk);
        return;
    }
    // There, but it does not start (not executable, damaged): that is no "not found".
    if (!dv::shell::processes().startDetached(path, {}, QString()))
        dv::shell::messageDlg(
            FormatText(LangText(90211, "Der Dorvane-Update-Assistent \"%s\" konnte nicht "
                                       "gestartet werden!"),
                       path),
            dv::shell::MsgIcon::Warning, dv::shell::kOk);
}
