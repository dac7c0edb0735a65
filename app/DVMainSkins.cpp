// Toolbar skins: the View menu's skin list, loading a skin onto the toolbar and its menu twins.
#include "app/DVMain.h"
#include "app/DVSkins.h"

#include "app/Startup.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/SetupPara.h"

#include <QAction>
#include <QBitmap>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QToolButton>

namespace
{
// Character 3 of ShowNewStyle switches the skins.
bool SkinsSwitchedOn()
{
    return StyleSwitch(3);
}

void ScanInto(const QString &root, const QString &folder, int depth, QList<TSkinEntry> &skins)
{
    if (!SkinFile(folder, QStringLiteral("F1.bmp")).isEmpty()) {
        const QString below = folder.mid(root.size());
        const QString caption =
            below.isEmpty() ? QStringLiteral("!Neu") : below.section(QLatin1Char('/'), 0, 0);
        skins.append({caption, folder});
    }
    if (depth >= MaxSkinDepth)
        return;
    const QFileInfoList subs = QDir(folder).entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &sub : subs) {
        if (skins.size() >= MaxSkins)
            return;
        if (sub.isSymLink() || sub.fileName().startsWith(QLatin1Char('.')))
            continue;
        ScanInto(root, sub.absoluteFilePath() + QLatin1Char('/'), depth + 1, skins);
    }
}
} // namespace

QList<TSkinEntry> ScanSkinFolder(const QString &root)
{
    QList<TSkinEntry> skins;
    if (!root.isEmpty() && QFileInfo(root).isDir())
        ScanInto(AddBackslash(root), AddBackslash(root), 0, skins);
    return skins;
}

QString SkinFile(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return QString();
    const QString exact = folder + name;
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList files =
        QDir(folder).entryList({name}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    // entryList matches name filters case-insensitively.
    return files.isEmpty() ? QString() : folder + files.constFirst();
}

QPixmap SkinPicture(const QString &path)
{
    QImage image(path);
    if (image.isNull())
        return QPixmap();
    QPixmap picture = QPixmap::fromImage(image);
    // As the toolbar's pictures always did: the bottom-left corner's colour is the background.
    const QColor corner = image.pixelColor(0, image.height() - 1);
    picture.setMask(QBitmap::fromImage(image.createMaskFromColor(corner.rgb(), Qt::MaskInColor)));
    return picture;
}

void TMainForm::SetSkinGlyph(const QString &file, QAbstractButton *button, QAction *item)
{
    // A picture that is missing or unreadable leaves its button and item as they were.
    const QPixmap picture = SkinPicture(file);
    if (picture.isNull())
        return;
    const QIcon icon(picture);
    if (auto *tool = qobject_cast<QToolButton *>(button)) {
        tool->setIcon(icon);
        tool->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    } else if (button) {
        button->setIcon(icon);
    }
    if (item)
        item->setIcon(icon);
}

void TMainForm::LoadButtonSkin(const QString &folder)
{
    if (folder.isEmpty() || SkinFile(folder, QStringLiteral("F1.bmp")).isEmpty() ||
        !SkinsSwitchedOn())
        return;
    using C = TMainControls;
    static constexpr struct {
        const char *file;
        QToolButton *C::*button;
        QAction *C::*item;
    } kSkin[] = {
        {"F1.bmp", &C::bd_hilfe, &C::m_Hilfe_Index},
        {"F2.bmp", &C::bd_neu, &C::m_Data_neu},
        {"F3.bmp", &C::bd_suchen, &C::m_Data_suchen},
        {"F4.bmp", &C::bd_erster, &C::m_Data_erster},
        {"F5.bmp", &C::bd_zurueck, &C::m_Data_zurueck},
        {"F6.bmp", &C::bd_vorwaerts, &C::m_Data_vor},
        {"F7.bmp", &C::bd_letzter, &C::m_Data_letzter},
        {"F8.bmp", &C::bd_loeschen, &C::m_Data_loeschen},
        {"F9.bmp", &C::bd_drucken, &C::m_Datei_Druckassistent},
        {"F10.bmp", &C::bd_speichern, &C::m_Data_speichern},
        {"F11.bmp", &C::bd_lexikon, &C::m_Fkt_Weinkunde},
        {"F12.bmp", &C::bd_Update, &C::m_Fkt_UpdateAssi},
        {"WebSearch.bmp", &C::SBWebSearch, &C::m_Data_Websuche},
    };
    for (const auto &row : kSkin) {
        const QString file = SkinFile(folder, QString::fromLatin1(row.file));
        if (file.isEmpty())
            continue;
        SetSkinGlyph(file, m_ui.*row.button, m_ui.*row.item);
    }
    // The two further help items take the help button's picture.
    const QString help = SkinFile(folder, QStringLiteral("F1.bmp"));
    SetSkinGlyph(help, nullptr, m_ui.m_Hilfe_TipsTricks);
    SetSkinGlyph(help, nullptr, m_ui.m_Hilfe_WhatsNew);
}

void TMainForm::BuildSkinMenu(const QString &root)
{
    auto *menu = m_ui.m_ansicht_btn;
    const QList<TSkinEntry> skins = ScanSkinFolder(root);
    // The View menu asks at every opening. The folders are listed again (a skin may have been
    // added), but the pictures are decoded and the entries made again only when a skin, or the
    // picture that stands for it, changed since the last time.
    QStringList scan;
    for (const TSkinEntry &skin : skins) {
        const QFileInfo picture(SkinFile(skin.Folder, QStringLiteral("F1.bmp")));
        scan << skin.Caption + QLatin1Char('|') + picture.filePath() + QLatin1Char('|') +
                    QString::number(picture.size()) + QLatin1Char('|') +
                    QString::number(picture.lastModified().toMSecsSinceEpoch());
    }
    const QString signature = scan.join(QLatin1Char('\n'));
    if (menu->property("SkinScan").toString() == signature && !menu->actions().isEmpty())
        return;
    menu->setProperty("SkinScan", signature);
    menu->clear();
    SkinFolders.clear();
    for (int i = 0; i < skins.size(); ++i) {
        QAction *item = menu->addAction(skins.at(i).Caption);
        const QPixmap picture = SkinPicture(SkinFile(skins.at(i).Folder, QStringLiteral("F1.bmp")));
        if (!picture.isNull())
            item->setIcon(QIcon(picture));
        connect(item, &QAction::triggered, this, [this, i] { SkinMenuClick(i); });
        SkinFolders.append(skins.at(i).Folder);
    }
}

void TMainForm::SkinMenuClick(int index)
{
    if (index < 0 || index >= SkinFolders.size())
        return;
    try {
        RegString(true, QStringLiteral("View"), QStringLiteral("BtnPath"), SkinFolders.at(index));
    } catch (const std::exception &e) {
        ShowExceptionMessage(e);
    }
    LoadButtonSkin(SkinFolders.at(index));
}

void TMainForm::M_AnsichtClick()
{
    BuildSkinMenu(ProgDir + QStringLiteral("Buttons/"));
    m_ui.m_ansicht_btn->setEnabled(SkinsSwitchedOn());
}

// The stored skin, or the program's own one (the root of "Buttons/") when none was chosen.
QString TMainForm::StoredSkinFolder() const
{
    const QString stored = RegString(false, QStringLiteral("View"), QStringLiteral("BtnPath"));
    return stored.isEmpty() ? ProgDir + QStringLiteral("Buttons/") : AddBackslash(stored);
}
