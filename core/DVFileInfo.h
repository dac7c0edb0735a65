// Version information of a program file: the values of the version block that the build puts
// into every executable and library (platform/version), and the file's type name.
#pragma once

#include "core/DVTypes.h"

#include <QString>

// Every value empty when missing.
struct TFileVersionInfo {
    QString FileType; // the desktop's name for the file's type, at most 80 characters
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyRight;
    QString LegalTradeMarks;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString SpecialBuild;
    QString PrivateBuild;
};

class TFileInfo
{
public:
    explicit TFileInfo(const QString &fileName);
    const QString &FileName() const { return m_fileName; }
    // Clears `info`, then fills what the file has.
    void GetInfo(TFileVersionInfo &info) const;

private:
    QString m_fileName;
};

// Fills CompanyName, LegalCopyright, FileDescription, FileVersion, Comments and SpecialBuild
// from the file's version block, and ShortVersion from the second and third number of the
// file version ("2.5.5.0" gives "5.5"; a version without dots gives ".").
void GetVersionInfo(TVersionRec &rec, const QString &fileName);
