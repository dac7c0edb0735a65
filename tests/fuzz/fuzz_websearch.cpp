// Web-search values and currency rates are read from the registry, which a registry script or
// the user may have filled with anything: any bytes must be refused or read without a crash,
// and a record that was read must survive writing and reading back.
#include "core/DVCurrency.h"
#include "core/DVLNGClass.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<TWebSearchRec> rec = WebSearchRecFromBytes(bytes)) {
        const QByteArray stored = WebSearchRecToBytes(*rec);
        const std::optional<TWebSearchRec> again = WebSearchRecFromBytes(stored);
        if (stored.size() != WebSearchValueSize || !again || !(*again == *rec))
            std::abort();
        WebSearchUrl(*rec, QStringLiteral("Grüner Veltliner & 100%"));
    }
    const QString text = DecodeLegacyText(bytes);
    TWebSearchRec asTemplate;
    asTemplate.QueryURL = text;
    if (const std::optional<QUrl> url = WebSearchUrl(asTemplate, text)) {
        const QString scheme = url->scheme();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            std::abort();
    }
    if (const std::optional<double> rate = ParseCurrencyRate(text)) {
        if (!(*rate > 0.0))
            std::abort();
    }
    return 0;
}
