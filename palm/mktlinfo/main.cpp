// mktlinfo: the folio compiler that the handheld export runs (FolioCompiler.h).
#include "palm/mktlinfo/FolioCompiler.h"

#include <QString>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString messages;
    const int status = dv::palm::RunFolioCompiler(arguments, messages);
    std::fputs(messages.toLocal8Bit().constData(), status == 0 ? stdout : stderr);
    return status;
}
