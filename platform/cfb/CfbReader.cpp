/*
 * Reads compound files through libgsf. CfbReader opens the file with a stdio stream into a root
 * storage that it owns and releases on close() or destruction, lists the root's children, and
 * hands out one child as a CfbStream. A CfbStream owns that child's GObject reference, keeps its
 * own position, and clamps every read to the size that was checked when it was opened. gsf_init
 * runs once per process before the first open. Failures while opening throw CfbError, while
 * failures while reading return false, 0 or -1.
 */
#include "platform/cfb/CfbReader.h"

#include <QFile>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace dv::cfb
{

namespace
{

void initGsf()
{
    // call_once runs gsf_init only the first time, even when several threads open readers at once.
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// Returns the GError's message, or the fallback when there is none, and frees the error, so that
// callers only have to pass it on.
QString takeError(GError *err, const char *fallback)
{
    QString text =
        err && err->message ? QString::fromUtf8(err->message) : QString::fromUtf8(fallback);
    if (err)
        g_error_free(err);
    return text;
}

// A child's size as libgsf reports it, or -1 when it cannot be a real size.
qint64 checkedSize(GsfInput *input)
{
    const gsf_off_t size = gsf_input_size(input);
    return size < 0 ? -1 : static_cast<qint64>(size);
}

} // namespace

CfbStream::CfbStream(GsfInput *input, qint64 size) : m_input(input), m_size(size) {}

CfbStream::~CfbStream()
{
    g_object_unref(m_input);
}

bool CfbStream::seek(qint64 pos)
{
    // pos may equal m_size: seeking to the end is allowed, and the next read then returns 0.
    if (pos < 0 || pos > m_size)
        return false;
    if (gsf_input_seek(m_input, pos, G_SEEK_SET)) // libgsf returns TRUE on failure
        return false;
    m_pos = pos;
    return true;
}

qint64 CfbStream::read(char *dest, qint64 count)
{
    // count is clamped to zero and to what is left of the stream. Example: with size 100, position
    // 90 and count 50, 10 bytes are read.
    const qint64 n = std::min<qint64>(std::max<qint64>(count, 0), m_size - m_pos);
    if (n <= 0)
        return 0;
    // libgsf refuses the whole read when a sector of the chain is missing or looped.
    if (!gsf_input_read(m_input, static_cast<size_t>(n), reinterpret_cast<guint8 *>(dest)))
        return -1;
    m_pos += n;
    return n;
}

CfbReader::CfbReader() = default;

CfbReader::~CfbReader()
{
    close();
}

bool CfbReader::isCompoundFile(const QString &path)
{
    static const char signature[8] = {'\xD0', '\xCF', '\x11', '\xE0',
                                      '\xA1', '\xB1', '\x1A', '\xE1'};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(8);
    // A file that cannot be opened, or that is shorter than eight bytes, counts as not compound.
    return head.size() == 8 && std::equal(head.begin(), head.end(), signature);
}

void CfbReader::open(const QString &path)
{
    initGsf();
    // Closing first releases the root of an earlier file when a reader is reused.
    close();
    GError *err = nullptr;
    const QByteArray name = QFile::encodeName(path);
    FILE *fp = std::fopen(name.constData(), "rb");
    if (!fp)
        throw CfbError(QStringLiteral("Cannot open file %1").arg(path));
    // Streams are read sector by sector with a seek before each; a large buffer lets the
    // C library serve most of them without a system call.
    std::setvbuf(fp, nullptr, _IOFBF, 1 << 20);
    // Once this succeeds, fp belongs to the GsfInput, so fp is closed here only when this call
    // fails.
    GsfInput *file = gsf_input_stdio_new_FILE(name.constData(), fp, FALSE);
    if (!file) {
        std::fclose(fp);
        throw CfbError(QStringLiteral("Cannot open file %1").arg(path));
    }
    m_root = gsf_infile_msole_new(file, &err);
    g_object_unref(file); // the storage keeps its own reference
    // m_root stays null after a failure, so isOpen() reports false.
    if (!m_root)
        throw CfbError(takeError(err, "Not a compound file"));
}

void CfbReader::close()
{
    if (m_root) {
        g_object_unref(m_root);
        m_root = nullptr;
    }
}

QList<CfbEntry> CfbReader::entries() const
{
    QList<CfbEntry> list;
    if (!m_root)
        return list;
    const int n = gsf_infile_num_children(m_root);
    for (int i = 0; i < n; ++i) {
        const char *name = gsf_infile_name_by_index(m_root, i);
        GsfInput *child = gsf_infile_child_by_index(m_root, i);
        // Children without a name, or that cannot be opened, are skipped, so the list can be
        // shorter than the child count.
        if (!name || !child) {
            if (child)
                g_object_unref(child);
            continue;
        }
        CfbEntry e;
        e.name = QString::fromUtf8(name);
        // A child counts as a storage when it is an infile reporting a non-negative child count.
        // Storages get size 0, and a stream whose size cannot be read also shows 0.
        e.isStorage = GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
        e.size = e.isStorage ? 0 : std::max<qint64>(checkedSize(child), 0);
        g_object_unref(child);
        list.append(e);
    }
    return list;
}

std::unique_ptr<CfbStream> CfbReader::openStream(const QString &name) const
{
    if (!m_root)
        return nullptr;
    const int n = gsf_infile_num_children(m_root);
    for (int i = 0; i < n; ++i) {
        const char *childName = gsf_infile_name_by_index(m_root, i);
        // The comparison is exact and case-sensitive, and the first child in directory order that
        // matches is used.
        if (!childName || QString::fromUtf8(childName) != name)
            continue;
        GsfInput *child = gsf_infile_child_by_index(m_root, i);
        if (!child)
            throw CfbError(QStringLiteral("Cannot open stream %1").arg(name));
        if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
            g_object_unref(child);
            return nullptr;
        }
        const qint64 size = checkedSize(child);
        if (size < 0) {
            g_object_unref(child);
            throw CfbError(QStringLiteral("Cannot open stream %1").arg(name));
        }
        // The child's reference passes to the stream, which releases it in its destructor.
        return std::unique_ptr<CfbStream>(new CfbStream(child, size));
    }
    return nullptr;
}

} // namespace dv::cfb
