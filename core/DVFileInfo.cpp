/*
 * Reads a program file's version values for display. GetInfo resets the record, takes the
 * desktop's type name for regular files only, then copies twelve named strings from the version
 * block through a table of member pointers. GetVersionInfo runs GetInfo, copies six of those
 * values into a TVersionRec and derives a short version from the file version with GetToken.
 */
#include "core/DVFileInfo.h"

#include "core/DVSystem.h"
#include "platform/version/VersionBlock.h"

#include <QFileInfo>
#include <QMimeDatabase>

TFileInfo::TFileInfo(const QString &fileName) : m_fileName(fileName) {}

void TFileInfo::GetInfo(TFileVersionInfo &info) const
{
    // Resetting first means a file without a version block leaves every value empty, never one
    // left over from an earlier call.
    info = TFileVersionInfo();
    if (QFileInfo(m_fileName).isFile())
        info.FileType = QMimeDatabase().mimeTypeForFile(m_fileName).comment().left(80);
    const auto block = dv::version::readVersionBlock(m_fileName);
    if (!block)
        return;
    // Key names compare without regard to case, as version resources did.
    static const struct {
        // A pointer to a member lets the one loop below fill each field from its key name.
        QString TFileVersionInfo::*field;
        const char *key;
    } keys[] = {
        {&TFileVersionInfo::CompanyName, "CompanyName"},
        {&TFileVersionInfo::FileDescription, "FileDescription"},
        {&TFileVersionInfo::FileVersion, "FileVersion"},
        {&TFileVersionInfo::InternalName, "InternalName"},
        {&TFileVersionInfo::LegalCopyRight, "LegalCopyRight"},
        {&TFileVersionInfo::LegalTradeMarks, "LegalTradeMarks"},
        {&TFileVersionInfo::OriginalFileName, "OriginalFileName"},
        {&TFileVersionInfo::ProductName, "ProductName"},
        {&TFileVersionInfo::ProductVersion, "ProductVersion"},
        {&TFileVersionInfo::Comments, "Comments"},
        {&TFileVersionInfo::SpecialBuild, "SpecialBuild"},
        {&TFileVersionInfo::PrivateBuild, "PrivateBuild"},
    };
    for (const auto &k : keys)
        info.*k.field = block->value(QString::fromLatin1(k.key));
}

void GetVersionInfo(TVersionRec &rec, const QString &fileName)
{
    TFileVersionInfo info;
    TFileInfo(fileName).GetInfo(info);
    rec.CompanyName = info.CompanyName;
    rec.LegalCopyright = info.LegalCopyRight;
    rec.FileDescription = info.FileDescription;
    rec.FileVersion = info.FileVersion;
    rec.Comments = info.Comments;
    rec.SpecialBuild = info.SpecialBuild;
    // Tokens count from 0, so "3.1" gives "1" and an empty third token, which makes "1.".
    rec.ShortVersion = GetToken(info.FileVersion, QLatin1Char('.'), 1) + QLatin1Char('.') +
                       GetToken(info.FileVersion, QLatin1Char('.'), 2);
}
