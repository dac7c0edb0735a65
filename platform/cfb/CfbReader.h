// Reading side of compound files (OLE2 structured storage) on libgsf: the top-level entries of
// the root storage with their sizes, and streams opened by name with absolute seeking.
// Sizes and positions that libgsf reports are checked before use, so that a damaged directory
// or allocation table ends in a CfbError or a short read, never in reads past a stream's end.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>

#include <gsf/gsf-fwd.h>

namespace dv::cfb
{

class CfbError : public std::runtime_error
{
public:
    explicit CfbError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct CfbEntry {
    QString name;
    qint64 size = 0;
    bool isStorage = false;
};

// One stream of an open compound file. Keeps its file open by itself; it may outlive the
// CfbReader that opened it.
class CfbStream
{
public:
    ~CfbStream();
    CfbStream(const CfbStream &) = delete;
    CfbStream &operator=(const CfbStream &) = delete;

    qint64 size() const { return m_size; }
    qint64 pos() const { return m_pos; }
    // False (position unchanged) for a position outside 0..size().
    bool seek(qint64 pos);
    // Reads up to count bytes; returns the number read, 0 at the end, -1 when the container
    // cannot deliver the bytes (a broken sector chain).
    qint64 read(char *dest, qint64 count);

private:
    friend class CfbReader;
    CfbStream(GsfInput *input, qint64 size);
    GsfInput *m_input;
    qint64 m_size;
    qint64 m_pos = 0;
};

class CfbReader
{
public:
    CfbReader();
    ~CfbReader();
    CfbReader(const CfbReader &) = delete;
    CfbReader &operator=(const CfbReader &) = delete;

    // True when the file starts with the compound-file signature.
    static bool isCompoundFile(const QString &path);

    // Opens the file's root storage for reading. Throws CfbError with the container's message.
    void open(const QString &path);
    bool isOpen() const { return m_root != nullptr; }
    void close();

    // The elements of the root storage, in directory order.
    QList<CfbEntry> entries() const;
    // The stream of that name in the root storage (exact name); nullptr when there is none or
    // the element is a storage. Throws CfbError when the stream cannot be opened.
    std::unique_ptr<CfbStream> openStream(const QString &name) const;

private:
    GsfInfile *m_root = nullptr;
};

} // namespace dv::cfb
