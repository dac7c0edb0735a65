// Toolbar skins: folders of pictures below the program folder's "Buttons/" folder. A folder is a
// skin when it holds "F1.bmp" (found whatever the case of its letters, as on the file systems
// the skins were made on).
//
// The scan lists at most nine skins, depth first in sorted order, the root's own skin first
// under the name "!Neu"; it follows no symbolic link, skips names starting with "." and goes
// no deeper than MaxSkinDepth folders below the root.
#pragma once

#include <QList>
#include <QPixmap>
#include <QString>

inline constexpr int MaxSkins = 9;
inline constexpr int MaxSkinDepth = 8;

struct TSkinEntry {
    QString Caption; // the first folder below the root, or "!Neu" for the root itself
    QString Folder;  // ends with "/"
};

// The skins below root (ending with "/").
QList<TSkinEntry> ScanSkinFolder(const QString &root);
// The path of the file of that name in the folder whatever its case; empty when there is none.
QString SkinFile(const QString &folder, const QString &name);
// The picture of a skin file, its bottom-left pixel's colour transparent; null when the file
// cannot be read.
QPixmap SkinPicture(const QString &path);
