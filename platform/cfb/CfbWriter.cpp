#include "platform/cfb/CfbWriter.h"

#include <QSaveFile>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace dv::cfb
{

namespace
{

void initGsf()
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// Owns one GObject reference.
struct GObjectRef {
    gpointer obj = nullptr;
    explicit GObjectRef(gpointer o) : obj(o) {}
    ~GObjectRef()
    {
        if (obj)
            g_object_unref(obj);
    }
    GObjectRef(const GObjectRef &) = delete;
    GObjectRef &operator=(const GObjectRef &) = delete;
};

QString outputError(GsfOutput *out, const char *fallback)
{
    const GError *err = out ? gsf_output_error(out) : nullptr;
    return err && err->message ? QString::fromUtf8(err->message) : QString::fromUtf8(fallback);
}

} // namespace

CfbWriter::CfbWriter(const QString &path) : m_path(path) {}

CfbWriter::~CfbWriter() = default; // an uncommitted QSaveFile removes its temporary file

void CfbWriter::open()
{
    m_file = std::make_unique<QSaveFile>(m_path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        const QString text = m_file->errorString();
        m_file.reset();
        throw CfbError(text);
    }
}

bool CfbWriter::isOpen() const
{
    return m_file != nullptr;
}

void CfbWriter::addStream(const QString &name, const QByteArray &data)
{
    m_streams.append({name, QByteArrayList{data}});
}

void CfbWriter::addStream(const QString &name, const QByteArrayList &pieces)
{
    m_streams.append({name, pieces});
}

void CfbWriter::commit()
{
    if (!m_file)
        throw CfbError(QStringLiteral("Compound file is not open"));
    std::unique_ptr<QSaveFile> file = std::move(m_file);
    const auto streams = std::move(m_streams);
    m_streams.clear();

    // libgsf writes straight into the temporary file through a stream of its own on a
    // duplicate of the descriptor; the rename happens only when all of it went well.
    const int fd = ::dup(file->handle());
    FILE *fp = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!fp) {
        const QString text = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        throw CfbError(text);
    }
    // The container writes its tables in blocks of a few hundred bytes: a buffer of our own (the
    // C library takes a size without a buffer for a mere hint and writes 4 KB at a time) turns
    // them into few large writes. The streams come in parts of a megabyte, which the C library
    // writes straight from our memory when they are larger than its buffer, instead of copying
    // them through it first; so the buffer is kept well below a part. It outlives the stream,
    // which is closed below.
    constexpr size_t kBuffer = size_t(1) << 16;
    const std::unique_ptr<char[]> buffer(new char[kBuffer]);
    std::setvbuf(fp, buffer.get(), _IOFBF, kBuffer);
    try {
        initGsf();
        GsfOutput *sink = gsf_output_stdio_new_FILE(m_path.toLocal8Bit().constData(), fp, TRUE);
        if (!sink)
            throw CfbError(QStringLiteral("Cannot write the compound file"));
        GObjectRef sinkRef(sink);
        writeCompound(sink, streams, [fp] {
            // The disk begins on what has been written while the rest is still being built;
            // commit() below waits for all of it as before. Only a hint: errors do not matter.
            ::sync_file_range(::fileno(fp), 0, 0, SYNC_FILE_RANGE_WRITE);
        });
    } catch (...) {
        ::fclose(fp);
        throw;
    }
    const bool flushed = std::fflush(fp) == 0 && !std::ferror(fp);
    const QString text = QString::fromLocal8Bit(std::strerror(errno));
    ::fclose(fp);
    if (!flushed)
        throw CfbError(text);
    if (!file->commit())
        throw CfbError(file->errorString());
}

void CfbWriter::discard()
{
    m_file.reset();
    m_streams.clear();
}

void CfbWriter::writeCompound(GsfOutput *sink,
                              const QList<std::pair<QString, QByteArrayList>> &streams,
                              const std::function<void()> &written)
{
    // Streams go to libgsf in parts of this size; after each, written() is told.
    constexpr qsizetype kPart = qsizetype(1) << 20;
    GsfOutfile *root = gsf_outfile_msole_new(sink);
    if (!root)
        throw CfbError(QStringLiteral("Cannot create the compound file"));
    GObjectRef rootRef(root);
    for (const auto &[name, pieces] : streams) {
        const QByteArray utf8 = name.toUtf8();
        GsfOutput *child = gsf_outfile_new_child(root, utf8.constData(), FALSE);
        if (!child)
            throw CfbError(QStringLiteral("Cannot create the stream ") + name);
        GObjectRef childRef(child);
        bool ok = true;
        for (const QByteArray &data : pieces) {
            for (qsizetype at = 0; ok && at < data.size(); at += kPart) {
                const qsizetype n = std::min(kPart, data.size() - at);
                ok = gsf_output_write(child, size_t(n),
                                      reinterpret_cast<const guint8 *>(data.constData() + at));
                written();
            }
        }
        if (!ok || !gsf_output_close(child))
            throw CfbError(outputError(child, "Cannot write the stream"));
    }
    if (!gsf_output_close(GSF_OUTPUT(root)))
        throw CfbError(outputError(GSF_OUTPUT(root), "Cannot write the compound file"));
}

} // namespace dv::cfb
