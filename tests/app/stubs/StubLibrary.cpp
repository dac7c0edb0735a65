// A stand-in companion library for the main window's tests. Built twice: with DV_STUB_ENTRIES
// every entry point appends a line with its arguments (and whether the main window was visible
// during the call) to the file named by DV_STUB_LOG, and ShowKonfigDLL answers DV_STUB_SAVED;
// without it the library has no entry point at all.
#include "core/CompanionLibs.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

#include <cstdlib>

#if DV_STUB_ENTRIES
namespace
{
void Record(const QString &line)
{
    bool mainVisible = false;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("MainForm") && w->isVisible())
            mainVisible = true;
    QFile log(QString::fromLocal8Bit(std::getenv("DV_STUB_LOG")));
    if (log.open(QIODevice::Append))
        log.write((line + QStringLiteral(" visible=%1\n").arg(mainVisible ? 1 : 0)).toUtf8());
}

QString Text(const char *s)
{
    return QString::fromUtf8(s);
}
} // namespace

extern "C" {

__attribute__((visibility("default"))) void ShowExportDLL(const TExDLLPara *p)
{
    Record(QStringLiteral("ShowExportDLL db=%1 work=%2 temp=%3 mode=%4 wine=%5")
               .arg(Text(p->DbDir), Text(p->WorkDir), Text(p->TempUnit))
               .arg(p->StartMode)
               .arg(p->WineID));
}

__attribute__((visibility("default"))) void ShowExcelExportDLG(const TExDLLPara *p, uint8_t v)
{
    Record(QStringLiteral("ShowExcelExportDLG version=%1 work=%2 temp=%3")
               .arg(v)
               .arg(Text(p->WorkDir), Text(p->TempUnit)));
}

__attribute__((visibility("default"))) void ShowPalmExportDLG(const char *db, const char *params)
{
    Record(QStringLiteral("ShowPalmExportDLG db=%1 params=%2").arg(Text(db), Text(params)));
}

__attribute__((visibility("default"))) void ShowAbcDLL(const TABDLLPara *p)
{
    Record(QStringLiteral("ShowAbcDLL db=%1").arg(Text(p->DbDir)));
}

__attribute__((visibility("default"))) int32_t ShowKonfigDLL()
{
    Record(QStringLiteral("ShowKonfigDLL"));
    const char *saved = std::getenv("DV_STUB_SAVED");
    return saved && *saved == '1' ? 1 : 0;
}

__attribute__((visibility("default"))) void StartTipsDialog(int32_t a, int32_t b, void *c,
                                                            int32_t d)
{
    Record(QStringLiteral("StartTipsDialog %1 %2 %3 %4").arg(a).arg(b).arg(c ? 1 : 0).arg(d));
}

} // extern "C"

static_assert(std::is_same_v<decltype(&ShowExportDLL), ShowExportDLLFn>);
static_assert(std::is_same_v<decltype(&ShowExcelExportDLG), ShowExcelExportDLGFn>);
static_assert(std::is_same_v<decltype(&ShowPalmExportDLG), ShowPalmExportDLGFn>);
static_assert(std::is_same_v<decltype(&ShowAbcDLL), ShowAbcDLLFn>);
static_assert(std::is_same_v<decltype(&ShowKonfigDLL), ShowKonfigDLLFn>);
static_assert(std::is_same_v<decltype(&StartTipsDialog), StartTipsDialogFn>);
#else
extern "C" __attribute__((visibility("default"))) int DvStubWithoutEntries()
{
    return 0;
}
#endif
