// atomic_writer FILE: rewrites FILE with large XML documents as fast as it can,
// printing a line after each, until killed.
#include "window/files/page_files.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString path = QCoreApplication::arguments().value(1);
    for (int round = 0;; ++round) {
        QByteArray document = "<R>";
        const QByteArray item = "<Item Name=\"" + QByteArray::number(round) + "\">some text</Item>";
        for (int i = 0; i < 20000 + (round % 7) * 1000; ++i)
            document += item;
        document += "</R>";
        if (!files::writeAtomically(path, document))
            return 1;
        std::printf("%d\n", round);
        std::fflush(stdout);
    }
}
