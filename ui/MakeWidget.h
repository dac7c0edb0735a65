// A child widget carrying its component name, so that tests and the caption tables find it
// with findChild. Every window of the program and of its libraries makes its controls so.
#pragma once

#include <QString>
#include <QWidget>

namespace dv
{

template <typename T> T *Make(QWidget *parent, const QString &name)
{
    auto *w = new T(parent);
    w->setObjectName(name);
    return w;
}
template <typename T> T *Make(QWidget *parent, const char *name)
{
    return Make<T>(parent, QString::fromLatin1(name));
}

} // namespace dv
