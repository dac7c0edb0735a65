#include "core/DVFileInfo.h"

#include "core/DVSystem.h"
#include "platform/version/VersionBlock.h"

#include <QFileInfo>
#include <QMimeDatabase>

TFileInfo::TFileInfo(const QString &fileName) : m_fileName(fileName) {}

void TFileInfo::GetInfo(TFileVersionInfo &info) const
{
    info = TFileVersionInfo();
    if (QFileInfo(m_fileName).isFile())
        info.FileType = QMimeDatabase().mimeTypeForFile(m_fileName).comment().left(80);
    const auto block = dv::version::readVersionBlock(m_fileName);
    if (!block)
        return;
    // Key names compare without regard to case, as version resources did.
    info.CompanyName = block->value(QStringLiteral("CompanyName"));
    info.FileDescription = block->value(QStringLiteral("FileDescription"));
    info.FileVersion = block->value(QStringLiteral("FileVersion"));
    info.InternalName = block->value(QStringLiteral("InternalName"));
    info.LegalCopyRight = block->value(QStringLiteral("LegalCopyRight"));
    info.LegalTradeMarks = block->value(QStringLiteral("LegalTradeMarks"));
    info.OriginalFileName = block->value(QStringLiteral("OriginalFileName"));
    info.ProductName = block->value(QStringLiteral("ProductName"));
    info.ProductVersion = block->value(QStringLiteral("ProductVersion"));
    info.Comments = block->value(QStringLiteral("Comments"));
    info.SpecialBuild = block->value(QStringLiteral("SpecialBuild"));
    info.PrivateBuild = block->value(QStringLiteral("PrivateBuild"));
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
    rec.ShortVersion = GetToken(info.FileVersion, QLatin1Char('.'), 1) + QLatin1Char('.') +
                       GetToken(info.FileVersion, QLatin1Char('.'), 2);
}
