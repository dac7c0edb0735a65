// Writing side of compound files (OLE2 structured storage) on libgsf.
//
// The file never appears half-written under its name: open() creates a temporary file in the
// target's folder, commit() builds the whole compound file, writes it there and renames it over
// the target. A writer destroyed without a successful commit() removes its temporary file and
// leaves an existing file of that name as it was.
#pragma once

#include "platform/cfb/CfbReader.h" // CfbError

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include <gsf/gsf-fwd.h>

class QSaveFile;

namespace dv::cfb
{

class CfbWriter
{
public:
    explicit CfbWriter(const QString &path);
    ~CfbWriter();
    CfbWriter(const CfbWriter &) = delete;
    CfbWriter &operator=(const CfbWriter &) = delete;

    QString path() const { return m_path; }

    // Creates the temporary file beside the target. Throws CfbError with the system's text
    // when the folder cannot take it.
    void open();
    bool isOpen() const;

    // Adds a stream to the root storage; streams keep the order in which they were added.
    void addStream(const QString &name, const QByteArray &data);
    // The same for a stream made of pieces, written one after the other without first being
    // joined (large streams need no second copy in memory).
    void addStream(const QString &name, const QByteArrayList &pieces);

    // Writes the compound file and replaces the target with it. Throws CfbError with the
    // system's text; the target is then unchanged and the temporary file gone.
    void commit();

    // Drops the temporary file without touching the target.
    void discard();

private:
    static void writeCompound(GsfOutput *sink,
                              const QList<std::pair<QString, QByteArrayList>> &streams,
                              const std::function<void()> &written);

    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    QList<std::pair<QString, QByteArrayList>> m_streams;
};

} // namespace dv::cfb
