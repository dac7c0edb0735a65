#include "platform/cfb/CfbWriter.h"

#include <QSaveFile>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <mutex>

namespace dv::cfb {

namespace {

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

CfbWriter::~CfbWriter() = default;  // an uncommitted QSaveFile removes its temporary file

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
    m_streams.append({name, data});
}

void CfbWriter::commit()
{
    if (!m_file)
        throw CfbError(QStringLiteral("Compound file is not open"));
    std::unique_ptr<QSaveFile> file = std::move(m_file);
    const QByteArray image = build(m_streams);
    m_streams.clear();
    if (file->write(image) != image.size() || !file->commit())
        throw CfbError(file->errorString());
}

void CfbWriter::discard()
{
    m_file.reset();
    m_streams.clear();
}

QByteArray CfbWriter::build(const QList<std::pair<QString, QByteArray>> &streams)
{
    initGsf();
    GsfOutput *sink = gsf_output_memory_new();
    GObjectRef sinkRef(sink);
    GsfOutfile *root = gsf_outfile_msole_new(sink);
    if (!root)
        throw CfbError(QStringLiteral("Cannot create the compound file"));
    {
        GObjectRef rootRef(root);
        for (const auto &[name, data] : streams) {
            const QByteArray utf8 = name.toUtf8();
            GsfOutput *child = gsf_outfile_new_child(root, utf8.constData(), FALSE);
            if (!child)
                throw CfbError(QStringLiteral("Cannot create the stream ") + name);
            GObjectRef childRef(child);
            const bool ok = gsf_output_write(child, size_t(data.size()),
                                             reinterpret_cast<const guint8 *>(data.constData()));
            if (!ok || !gsf_output_close(child))
                throw CfbError(outputError(child, "Cannot write the stream"));
        }
        if (!gsf_output_close(GSF_OUTPUT(root)))
            throw CfbError(outputError(GSF_OUTPUT(root), "Cannot write the compound file"));
    }
    const gsf_off_t size = gsf_output_size(sink);
    const guint8 *bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
    // Closing the root has closed the sink; its bytes stay until the sink is released.
    return QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(size));
}

} // namespace dv::cfb
