/*
 * Wraps a libzip archive handle. The constructor opens or creates the archive, addFile queues
 * files as sources, and finish closes the handle, which is when everything is written. Each
 * failure goes through fail(), which reads libzip's error, discards the handle and throws
 * ZipError. Once m_zip is null, addFile and finish refuse to work. finish can give libzip
 * callbacks that report progress and request a stop.
 */
#include "platform/zip/ZipWriter.h"

#include <QFile>

#include <zip.h>

namespace dv::zip
{

namespace
{

// Maps libzip error codes to the kinds that callers see; any code not listed becomes Other.
ZipFailure FailureOf(int code)
{
    switch (code) {
    case ZIP_ER_EXISTS:
        return ZipFailure::Exists;
    case ZIP_ER_OPEN:
    case ZIP_ER_TMPOPEN:
        return ZipFailure::Open;
    case ZIP_ER_READ:
    case ZIP_ER_NOENT:
        return ZipFailure::Read;
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
    case ZIP_ER_RENAME:
    case ZIP_ER_REMOVE:
    case ZIP_ER_SEEK:
        return ZipFailure::Write;
    case ZIP_ER_CANCELLED:
        return ZipFailure::Cancelled;
    default:
        return ZipFailure::Other;
    }
}

QString ErrorText(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

} // namespace

ZipWriter::ZipWriter(const QString &archivePath, Mode mode) : m_path(archivePath)
{
    const QByteArray path = QFile::encodeName(archivePath);
    int code = 0;
    // In CreateNew, ZIP_EXCL makes an existing file an error. In Replace, ZIP_TRUNCATE starts from
    // an empty archive instead of reading the old one's entries.
    m_zip = zip_open(path.constData(), ZIP_CREATE | (mode == CreateNew ? ZIP_EXCL : ZIP_TRUNCATE),
                     &code);
    if (!m_zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = ErrorText(&error);
        zip_error_fini(&error);
        throw ZipError(code == ZIP_ER_EXISTS ? ZipFailure::Exists : ZipFailure::Open,
                       QStringLiteral("%1: %2").arg(archivePath, text));
    }
}

ZipWriter::~ZipWriter()
{
    discard();
}

void ZipWriter::discard()
{
    if (m_zip) {
        zip_discard(m_zip);
        m_zip = nullptr;
    }
}

void ZipWriter::fail(const QString &what)
{
    // The error is read before discard() clears m_zip. A stop requested through progress is
    // reported as Cancelled, whatever code libzip set.
    zip_error_t *error = zip_get_error(m_zip);
    const ZipFailure reason =
        m_cancelled ? ZipFailure::Cancelled : FailureOf(zip_error_code_zip(error));
    const QString text = QStringLiteral("%1: %2: %3").arg(m_path, what, ErrorText(error));
    discard();
    throw ZipError(reason, text);
}

void ZipWriter::addFile(const QString &entryName, const QString &sourcePath)
{
    if (!m_zip)
        throw ZipError(ZipFailure::Other, QStringLiteral("%1: archive closed").arg(m_path));
    const QByteArray source = QFile::encodeName(sourcePath);
    zip_source_t *src = zip_source_file(m_zip, source.constData(), 0, -1);
    if (!src)
        fail(sourcePath);
    const QByteArray name = entryName.toUtf8();
    const zip_int64_t index = zip_file_add(m_zip, name.constData(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // When adding fails, libzip has not taken the source, so it is freed here before the
        // throw.
        zip_source_free(src);
        fail(entryName);
    }
    // zlib's fastest level: a large database is packed in a third less time than at the default
    // level, for an archive a sixth larger.
    if (zip_set_file_compression(m_zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) < 0)
        fail(entryName);
}

void ZipWriter::finish(const std::function<bool(double)> &progress)
{
    if (!m_zip)
        throw ZipError(ZipFailure::Other, QStringLiteral("%1: archive closed").arg(m_path));
    // Kept as a member because the callbacks reach it through `this`; capture-free lambdas are
    // needed to pass them to libzip as function pointers.
    m_progress = progress;
    m_cancelled = false;
    if (m_progress) {
        zip_register_progress_callback_with_state(
            m_zip, 0.01,
            [](zip_t *, double done, void *self) {
                auto *w = static_cast<ZipWriter *>(self);
                // Once progress has returned false it is not called again. The cancel callback
                // then returns 1, which makes libzip stop.
                if (!w->m_cancelled && !w->m_progress(done))
                    w->m_cancelled = true;
            },
            nullptr, this);
        zip_register_cancel_callback_with_state(
            m_zip,
            [](zip_t *, void *self) { return static_cast<ZipWriter *>(self)->m_cancelled ? 1 : 0; },
            nullptr, this);
    }
    // zip_close reads the added files and writes the archive. When it fails the handle is still
    // open, and fail() discards it.
    if (zip_close(m_zip) < 0)
        fail(QStringLiteral("close"));
    // On success zip_close has already freed the handle, so it is only cleared, not discarded.
    m_zip = nullptr;
}

} // namespace dv::zip
