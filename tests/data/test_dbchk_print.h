// Readable failure messages for texts and lists of texts in the data tests.
#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << "{" << l.join(QLatin1String(" | ")).toStdString() << "}";
}
QT_END_NAMESPACE
